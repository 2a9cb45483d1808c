/*
 * Test helpers for the Colvane module. ModuleFolder prepares a DB/Colvane folder, either with the
 * shipped content database or with one compiled from given rows, and reads or writes answers
 * through TColvane_Data. ExportFolder copies the templates, writes an ini that points the
 * spreadsheet viewer at a do-nothing command, and redirects TMPDIR to its own temporary folder
 * until it is destroyed. Free functions build examinee records and color rows, and read exported
 * workbooks back as JSON through a Python script.
 */
#include "ColvaneFixture.h"

#include "Data_Frm.h"
#include "Database.h"
#include "TestContent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace dovrel::colvane::test {

ModuleFolder::ModuleFolder(Content content)
{
    QDir(path()).mkpath(QStringLiteral("DB/Colvane"));
    // Any other content leaves the folder empty, for writeContent to fill.
    if (content == ShippedContent)
        copyFromDist(QStringLiteral("DB/Colvane/content.db"));
}

void ModuleFolder::writeContent(const std::vector<std::tuple<QString, int, int, QString>>& rows)
{
    // Rows get ids from 1 in the order given. Each tuple (group, a, b, text) becomes the row {id,
    // group, a, b, text}.
    dovrel::test::ContentTable interpret{QStringLiteral("Interpret"), {}};
    for (const auto& [group, a, b, text] : rows)
        interpret.rows.push_back(
            {QString::number(interpret.rows.size() + 1), group, QString::number(a), QString::number(b), text});
    dovrel::test::compileTestContent(QStringLiteral("colvane"), {interpret},
                                     file(QStringLiteral("DB/Colvane/content.db")));
}

void ModuleFolder::storeRaw(int userId, const QString& first, const QString& second)
{
    TColvane_Data data; // creates the answer table
    data.storeAnswers(userId, first, second);
}

bool ModuleFolder::hasRow(int userId)
{
    TColvane_Data data;
    // True when TColvane_Data finds a stored record for the user.
    return data.findUser(userId).has_value();
}

ExportFolder::ExportFolder()
{
    copyFromDist(QStringLiteral("Templates"));
    // /bin/true exits at once, so an export's attempt to show its workbook opens nothing.
    writeFile(QStringLiteral("Dovrel.ini"), "[General]\nSpreadsheetViewer=/bin/true\n");
    previousTemp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp_.path().toLocal8Bit());
}

ExportFolder::~ExportFolder()
{
    // A TMPDIR that was set but empty counts as unset and is removed rather than restored.
    if (previousTemp_.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp_);
}

QStringList ExportFolder::tempFiles(const QString& pattern) const
{
    QStringList found;
    // Searches the redirected temp folder recursively. The sort gives the results a fixed order.
    QDirIterator it(temp_.path(), {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

Examinee::Examinee(int id, const QString& fio, const QString& sex, int age, const QString& group,
                   const QString& testDate)
    : ExamineeRecord{id, fio.toUtf8(), sex.toUtf8(), age, group.toUtf8(), testDate.toUtf8(), false}
{}

ColorRow row(const char* digits)
{
    ColorRow r{};
    // Reads exactly eight characters, which must be digits: "01234567" gives {0, 1, 2, 3, 4, 5, 6,
    // 7}.
    for (int i = 0; i < 8; ++i)
        r[i] = digits[i] - '0';
    return r;
}

QJsonObject dumpWorkbook(const QString& path)
{
    const QByteArray out =
        dovrel::test::runPython(dovrel::test::sourceFolder() + QStringLiteral("/tests/support/xlsx_dump.py"), {path});
    // Output that is not a JSON object yields an empty object.
    return QJsonDocument::fromJson(out).object();
}

QJsonObject dumpCell(const QJsonObject& dump, const QString& address)
{
    // Looks up a cell such as "A1" on the first sheet. A missing cell gives an empty object.
    return dump[QStringLiteral("sheets")][0][QStringLiteral("cells")][address].toObject();
}

} // namespace dovrel::colvane::test
