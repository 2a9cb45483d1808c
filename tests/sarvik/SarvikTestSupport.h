#pragma once
// Helpers of the Sarvik tests: a private program folder with the module folder and a content database compiled
// from text tables, and an examinee record as the shell passes it.
#include "ManParams.h"
#include "Modal.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QString>

namespace sarvik::test {

// tests/sarvik/fixtures/content: six statements keyed on every scale, norms with T = 100 * scale + Num (men) and
// 100 * scale + 50 + Num (women) for Num 0..40.
QString fixtureContent();

// A program folder for one test with DB/Sarvik/content.db compiled from a folder of text tables.
class SarvikFolder {
public:
    explicit SarvikFolder(const QString& contentFolder = fixtureContent());
    QString path() const { return folder.path(); }
    QString file(const QString& relative) const { return folder.file(relative); }

    dovrel::test::TempProgramFolder folder;
};

// Writes the fixture tables into a folder, with Questions.tsv replaced when a text is given (tests of faulty
// content), and returns the folder.
QString writeContent(const QString& folder, const QByteArray& questions);

// Content with n statements, "Утверждение k (м)" / "Утверждение k (ж)", every item keyed "+" on Hs and "-" on D
// and the fixture's norms: for the sheet and administration tests that need many items.
QString writeManyItems(const QString& folder, int n);

// The examinee of the Sarvik tests.
struct Examinee : dovrel::test::ExamineeRecord {
    Examinee()
        : ExamineeRecord{1, "Иванов Иван Иванович", "М", 35, "Первая группа", {}, false}
    {}
};

using dovrel::test::whenModal;

// A program folder with the built module's content database and instruction (the content as shipped).
class ShippedFolder {
public:
    ShippedFolder();
    QString file(const QString& relative) const { return folder.file(relative); }
    dovrel::test::TempProgramFolder folder;
};

} // namespace sarvik::test
