// The data module: the answer table, the content lookup and the examinees of the shell database.

#include "Calc_Unit.h"
#include "ColvaneFixture.h"
#include "Data_Frm.h"
#include "ShellFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dovrel;
using namespace dovrel::colvane;
using namespace dovrel::colvane::test;

TEST(ColvaneData, MissingModuleFolderIsToldInTheUsersWords)
{
    // The folder has DB but not DB/Colvane, and the constructor must refuse with this message.
    TempProgramFolder folder; // DB but no DB/Colvane
    try {
        TColvane_Data data;
        FAIL() << "opened without its folder";
    } catch (const FolderMissing& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Colvane\\!"));
    }
    // The refusal creates nothing: no user.db appears in the missing folder.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("DB/Colvane/user.db"))));
}

TEST(ColvaneData, CreatesTheAnswerTableOnFirstUse)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    {
        // The scope closes the data object before the database is reopened read-only. A new module
        // folder has no examinee 1.
        TColvane_Data data;
        EXPECT_FALSE(data.findUser(1));
    }
    const auto db = dovrel::test::openAnswers(QStringLiteral("Colvane"), Connection::Mode::ReadOnly);
    // First use stamps the schema version into the file's user version and creates the User table.
    EXPECT_EQ(db->userVersion(), TColvane_Data::kSchemaVersion);
    // Compared without regard to case: a server folds the names declared without quotes to lower case.
    EXPECT_EQ(db->columns(QStringLiteral("User")).join(',').toLower(), QStringLiteral("user_id,firstrow,secondrow"));
}

TEST(ColvaneData, ADatabaseOfANewerVersionIsNotTouched)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    {
        // The Create connection closes with its scope before TColvane_Data opens the file.
        dovrel::test::openAnswers(QStringLiteral("Colvane"), Connection::Mode::Create)
            ->setUserVersion(TColvane_Data::kSchemaVersion + 1);
    }
    // A version above the known one is refused with DbError, and the table is not created.
    EXPECT_THROW(TColvane_Data{}, DbError);
    EXPECT_FALSE(dovrel::test::openAnswers(QStringLiteral("Colvane"), Connection::Mode::ReadOnly)
                     ->tableExists(QStringLiteral("User")));
}

TEST(ColvaneData, StoringAgainReplacesTheExamineesRowsOnly)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    TColvane_Data data;
    data.storeAnswers(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    data.storeAnswers(8, QStringLiteral("0/1/2/3/4/5/6/7"), QStringLiteral("7/6/5/4/3/2/1/0"));
    // Storing again for examinee 7 replaces both of its rows and leaves examinee 8 untouched. The
    // count of 2 below shows that the replacement adds no row.
    data.storeAnswers(7, QStringLiteral("7/0/6/1/5/2/4/3"), QStringLiteral("2/4/3/1/5/6/0/7"));

    const auto seven = data.findUser(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->first, QStringLiteral("7/0/6/1/5/2/4/3"));
    EXPECT_EQ(seven->second, QStringLiteral("2/4/3/1/5/6/0/7"));
    EXPECT_EQ(data.findUser(8)->second, QStringLiteral("7/6/5/4/3/2/1/0"));

    const auto db = dovrel::test::openAnswers(QStringLiteral("Colvane"), Connection::Mode::ReadOnly);
    auto rows = db->prepare(QStringLiteral("SELECT count(*) FROM \"User\""));
    ASSERT_TRUE(rows.executeStep());
    EXPECT_EQ(rows.getColumn(0).getInt(), 2);
}

TEST(ColvaneData, CopiesTheShellsRecordAndStampsTheDateWhenStored)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    // FixedClock fixes "now", so the date stamped by markResultStored is known in advance.
    dovrel::test::FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
    TColvane_Data data;
    const Examinee shown(12, QStringLiteral("Иванов Иван"), QStringLiteral("М"), 41, QString(),
                         QStringLiteral("5 марта 2003"));
    // setExaminee marks the examinee as tested and takes the test date from the record as given.
    // markResultStored then sets ResultStored and replaces TestDate with the clock's date in
    // Russian long form.
    data.setExaminee(shown.params());
    EXPECT_EQ(data.ExamineeId, 12);
    EXPECT_EQ(data.ExamineeFio, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(data.ExamineeSex, QStringLiteral("М"));
    EXPECT_EQ(data.ExamineeAge, 41);
    EXPECT_EQ(data.ExamineeGroup, QString());
    EXPECT_EQ(data.ExamineeTested, QLatin1Char('Y'));
    EXPECT_EQ(data.TestDate, QStringLiteral("5 марта 2003"));
    EXPECT_FALSE(data.ResultStored);
    data.markResultStored();
    EXPECT_TRUE(data.ResultStored);
    EXPECT_EQ(data.TestDate, QStringLiteral("29 февраля 2024"));
}

TEST(ColvaneData, InterpretationIsLookedUpByGroupAndOrderedPair)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    // Both orders of 3 and 4 are stored with different texts, and the stress pair 3-7 is stored
    // twice. This shows that the pair is ordered and that the first stored row wins.
    folder.writeContent({{QStringLiteral("+"), 3, 4, QStringLiteral("плюс три четыре")},
                         {QStringLiteral("+"), 4, 3, QStringLiteral("плюс четыре три")},
                         {QStringLiteral("\\"), 3, 7, QStringLiteral("стресс три семь")},
                         {QStringLiteral("\\"), 3, 7, QStringLiteral("второй текст той же пары")}});
    TColvane_Data data;
    EXPECT_EQ(GetInterpret(data, QLatin1Char('+'), 3, 4), QStringLiteral("плюс три четыре"));
    EXPECT_EQ(GetInterpret(data, QLatin1Char('+'), 4, 3), QStringLiteral("плюс четыре три"));
    EXPECT_EQ(GetInterpret(data, QLatin1Char('\\'), 3, 7), QStringLiteral("стресс три семь")); // the first row
    EXPECT_EQ(GetInterpret(data, QLatin1Char('-'), 3, 4), QString());
    // Values are bound, never spliced into the statement: a quote is just a group without texts.
    EXPECT_EQ(data.findInterpret(QLatin1Char('\''), 3, 4), QString());
    // A colour that no row uses gives an empty text, just like a group without texts.
    EXPECT_EQ(GetInterpret(data, QLatin1Char('+'), 3, 9), QString());
}

TEST(ColvaneData, ShippedContentAnswersTheNormOrdersPairs)
{
    ModuleFolder folder;
    TColvane_Data data;
    const ColorRow norm = row("34251607");
    const SignRow signs = CalcGroups(norm, norm);
    // Every pair the norm order produces, in every group, must find a non-empty text in the
    // shipped database.
    for (const FunctionGroup& g : FunctionGroups())
        for (const ColorPair& p : GetPairs(signs, g.code))
            EXPECT_FALSE(GetInterpret(data, g.code, p.first, p.second).isEmpty()) << QString(g.code).toStdString();
}

TEST(ColvaneData, InstalledTheAnswersGoToTheDataFolderAndTheContentComesFromTheProgram)
{
    // On a server the answers are not kept in a file, so the file checks below do not apply.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "on a server the answers are in the module's schema";
    ModuleFolder folder;
    // InstalledProgram makes the folder look installed, and prepareDataFolder must succeed before
    // the data object is opened.
    const dovrel::test::InstalledProgram installed(folder);
    ASSERT_TRUE(prepareDataFolder());
    {
        TColvane_Data data;
        // The row text is stored as given; it does not have to be in the slash form.
        data.storeAnswers(7, QStringLiteral("34251607"), QStringLiteral("34251607"));
        EXPECT_TRUE(data.findUser(7).has_value());
        const SignRow signs = CalcGroups(row("34251607"), row("34251607"));
        int texts = 0;
        for (const FunctionGroup& g : FunctionGroups())
            for (const ColorPair& p : GetPairs(signs, g.code))
                texts += GetInterpret(data, g.code, p.first, p.second).isEmpty() ? 0 : 1;
        // Finding at least one text shows that the content is still read from the program's own
        // database.
        EXPECT_GT(texts, 0);
    }
    // The answers file is created under the data folder and none under the program folder.
    EXPECT_TRUE(QFile::exists(installed.dataFolder() + QStringLiteral("/DB/Colvane/user.db")));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("DB/Colvane/user.db"))));
}

TEST(ColvaneData, TestedExamineesOfOneDatabaseInTheShellsOrder)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    using dovrel::test::ExamineeRow;
    dovrel::test::createShellDatabase();
    const int db1 = dovrel::test::addExamineeDatabase(QStringLiteral("Первая"));
    const int db2 = dovrel::test::addExamineeDatabase(QStringLiteral("Вторая"));
    // Only an examinee's COLVANE test date decides whether that examinee counts as tested here.
    const QString colvane = QStringLiteral("COLVANE");
    const int a = dovrel::test::addExaminee({db1,
                                             QStringLiteral("Орлова Мария"),
                                             29,
                                             QStringLiteral("Ж"),
                                             QStringLiteral("Группа А"),
                                             {{colvane, QDate(2003, 3, 5)}}});
    dovrel::test::addExaminee({db1,
                               QStringLiteral("Без теста"),
                               30,
                               QStringLiteral("М"),
                               {},
                               {{QStringLiteral("QUINDAR"), QDate(2003, 3, 5)}}});
    dovrel::test::addExaminee(
        {db2, QStringLiteral("Другая база"), 31, QStringLiteral("М"), {}, {{colvane, QDate(2003, 3, 6)}}});
    const int b = dovrel::test::addExaminee(
        {db1, QStringLiteral("Седов Пётр"), 52, QStringLiteral("М"), {}, {{colvane, QDate(2004, 1, 2)}}});

    TColvane_Data data;
    // Of the four examinees, only the two in the first database with a COLVANE date are returned,
    // in the order they were added. The examinee with only another test's date and the one in the
    // other database are left out.
    const auto tested = data.testedExaminees(db1);
    ASSERT_EQ(tested.size(), 2u);
    EXPECT_EQ(tested[0].id, a);
    EXPECT_EQ(tested[0].fio, CellValue(QStringLiteral("Орлова Мария")));
    // Values come back as CellValue variants: the age as qint64, a missing group as
    // std::monostate, and the test date as ISO text.
    EXPECT_EQ(tested[0].age, CellValue(qint64(29)));
    EXPECT_EQ(tested[0].sex, CellValue(QStringLiteral("Ж")));
    EXPECT_EQ(tested[0].group, CellValue(QStringLiteral("Группа А")));
    EXPECT_EQ(tested[0].testDate, QStringLiteral("2003-03-05"));
    EXPECT_EQ(tested[1].id, b);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(tested[1].group));
    // An unknown database id yields an empty list, not an error.
    EXPECT_TRUE(data.testedExaminees(99).empty());
}

TEST(ColvaneData, AShellDatabaseWithoutTheTestsColumnIsToldInRussian)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    // The shell database gets only the QUINDAR test column, so the COLVANE column the query needs
    // is absent.
    dovrel::test::createShellDatabase({QStringLiteral("QUINDAR")});
    TColvane_Data data;
    try {
        data.testedExaminees(1);
        FAIL() << "no error";
    } catch (const DbError& e) {
        // The DbError message names the missing column in Russian.
        EXPECT_TRUE(e.message().contains(QStringLiteral("нет столбца COLVANE"))) << e.what();
    }
}
