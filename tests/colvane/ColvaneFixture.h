#pragma once
// Program folders, content databases and examinee records for the colour test's tests.

#include "Calc_Unit.h"
#include "ManParams.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

namespace dovrel::colvane::test {

using dovrel::test::TempProgramFolder;

// A program folder with DB/Colvane; with the shipped content database unless told otherwise.
class ModuleFolder : public TempProgramFolder {
public:
    enum Content { ShippedContent, NoContent };
    explicit ModuleFolder(Content content = ShippedContent);
    // Replaces content.db with one holding only these paragraphs: (group, first colour, second colour, text).
    void writeContent(const std::vector<std::tuple<QString, int, int, QString>>& rows);
    // Stores rows for an examinee straight into user.db, as any text (damaged ones too).
    void storeRaw(int userId, const QString& first, const QString& second);
    // The stored row of an examinee, or nothing.
    bool hasRow(int userId);
};

// A module folder with the templates, whose workbooks go to a private temporary folder and are "shown" by a
// program that does nothing.
class ExportFolder : public ModuleFolder {
public:
    ExportFolder();
    ~ExportFolder();
    // Every file below the private temporary folder whose name matches the pattern ("*.xlsx").
    QStringList tempFiles(const QString& pattern) const;

private:
    QTemporaryDir temp_;
    QByteArray previousTemp_;
};

// The examinee of the Colvane tests.
struct Examinee : dovrel::test::ExamineeRecord {
    explicit Examinee(int id = 7, const QString& fio = QStringLiteral("Петрова Анна Сергеевна"),
                      const QString& sex = QStringLiteral("Ж"), int age = 34,
                      const QString& group = QStringLiteral("Отдел кадров"), const QString& testDate = {});
};

ColorRow row(const char* digits); // "34251607" -> {3,4,2,5,1,6,0,7}

// The workbook as xlsx_dump.py reads it back.
QJsonObject dumpWorkbook(const QString& path);
// One cell of sheet 1 of a dump ("value" and formats), or an empty object.
QJsonObject dumpCell(const QJsonObject& dump, const QString& address);

} // namespace dovrel::colvane::test
