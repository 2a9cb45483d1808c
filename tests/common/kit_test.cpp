// The parts every module's data and export code stands on.
#include "ModuleDatabase.h"
#include "SheetModel.h"
#include "TestSupport.h"
#include "Workbook.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dovrel;

namespace {

ModuleDatabase::Migration numbersTable()
{
    return [](Connection& db, int) { db.exec(QStringLiteral("CREATE TABLE Numbers (N INTEGER)")); };
}

} // namespace

TEST(ModuleDatabase, AStatementIsPreparedOnceAndStartsAfreshOnEveryUse)
{
    test::TempProgramFolder folder;
    QDir(folder.path()).mkpath(QStringLiteral("DB/Kit"));
    ModuleDatabase db(QStringLiteral("Kit"), 1, numbersTable(), ModuleDatabase::Content::WhenRead);
    db.connection().exec(QStringLiteral("INSERT INTO Numbers VALUES (1), (2)"));
    const QString sql = QStringLiteral("SELECT N FROM Numbers ORDER BY N");
    Statement& first = db.statement(sql);
    ASSERT_TRUE(first.executeStep());
    EXPECT_EQ(first.getColumn(0).getInt(), 1);
    Statement& again = db.statement(sql);
    EXPECT_EQ(&again, &first);
    ASSERT_TRUE(again.executeStep());
    EXPECT_EQ(again.getColumn(0).getInt(), 1) << "not reset for its next use";
}

TEST(ModuleDatabase, MissingFoldersAreToldInOneStyleAndNothingIsMade)
{
    test::TempProgramFolder folder; // DB/ without a module folder
    try {
        ModuleDatabase db(QStringLiteral("Kit"), 1, numbersTable());
        FAIL() << "opened without its folder";
    } catch (const FolderMissing& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Kit\\!"));
    }
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("DB/Kit"))).exists());
    ASSERT_TRUE(QDir(folder.file(QStringLiteral("DB"))).removeRecursively());
    try {
        requireDbFolder();
        FAIL() << "no DB folder went unnoticed";
    } catch (const FolderMissing& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\!"));
    }
}

TEST(Workbook, ThePicturesFileIsGoneOnEveryPath)
{
    test::TempProgramFolder folder;
    folder.copyFromDist(QStringLiteral("Templates/Quindar.json"));
    QTemporaryDir temp;
    const test::ScopedEnvironment tmpdir("TMPDIR", temp.path());
    QImage chart(40, 30, QImage::Format_RGB32);
    chart.fill(Qt::white);

    ToExcel excel;
    excel.connect();
    excel.addWorkbook(programPath(QStringLiteral("Templates/Quindar.json")));
    addPicture(excel, chart, QStringLiteral("TmpCtQuindar.png"));
    EXPECT_EQ(excel.worksheet().model().pictures().size(), 1u);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    excel.disconnect();

    // A workbook without the macro: the failure passes on, and the file goes all the same.
    excel.connect();
    excel.addBlankWorkbook();
    EXPECT_THROW(addPicture(excel, chart, QStringLiteral("TmpCtQuindar.png")), SpreadsheetError);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    excel.disconnect();
}
