// The data module's start and end: the shell database, its schema version, the module columns, the settings.
#include "CoreFixture.h"
#include "MakerAddresses.h"
#include "ShellFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace dovrel::test {
namespace {

using DataModule = ShellCore;

// In upper case: a server folds the names declared without quotes to lower case.
QStringList columnsOf(TDovrel_DataModule& dm, const QString& table)
{
    QStringList out;
    // Each name is upper-cased, so the comparisons below hold whether the backend kept the
    // declared case or folded it.
    for (const QString& c : dm.connection().columns(table))
        out << c.toUpper();
    return out;
}

TEST_F(DataModule, CreatesTheShellTablesEmptyWithTheirColumnsInOrder)
{
    auto dm = openDataModule();
    // The DB table's columns, in the order they were declared.
    EXPECT_EQ(columnsOf(*dm, "DB"), QStringList({"ID_DB", "NAME", "PASSWORD", "KEYRECORD", "CONVERSION"}));
    // The examinees' data keys come with the schema, before the module date columns of a new file.
    EXPECT_EQ(columnsOf(*dm, "USER"), QStringList({"ID_USER", "ID_DBUSER", "FIO", "AGE", "SEX", "GROUP", "DATA_KEY",
                                                   "QUINDAR", "COLVANE", "SARVIK"}));
    // The module columns keep the spelling of their sections.
    EXPECT_TRUE(dm->userColumns().contains(QStringLiteral("QUINDAR")));
    // GROUP holds only its id, name and description.
    EXPECT_EQ(columnsOf(*dm, "GROUP"), QStringList({"ID_GROUP", "NAME", "DESC"}));
    // A newly created file is stamped with the current schema version.
    EXPECT_EQ(dm->connection().userVersion(), TDovrel_DataModule::kSchemaVersion);
    EXPECT_TRUE(dm->databases().empty());
    EXPECT_TRUE(dm->groups().empty());
}

TEST_F(DataModule, MissingDbFolderIsReportedWithItsMessageAndCreatesNothing)
{
    ASSERT_TRUE(QDir(folder.file("DB")).removeRecursively());
    // openDataModule must throw DbFolderMissing, so reaching FAIL means no error was raised.
    try {
        openDataModule();
        FAIL() << "no error for a missing DB folder";
    } catch (const DbFolderMissing& e) {
        EXPECT_EQ(e.message(), "Не могу открыть базу данных! Не существует папки DB!");
    }
    // The failed open did not recreate the folder.
    EXPECT_FALSE(QFile::exists(folder.file("DB")));
}

TEST_F(DataModule, AnInstalledDatabaseKeepsItsRowsAndIsMigrated)
{
    // A shell database with a QUINDAR column and one examinee exists before the data module opens.
    // Opening it migrates the file to kSchemaVersion and keeps the row and its date.
    createShellDatabase({"QUINDAR"});
    const int db = addExamineeDatabase("Клиника");
    addExaminee({db, "Иванов", 40, "М", "Группа 1", {{"QUINDAR", QDate(2003, 3, 5)}}});

    auto dm = openDataModule();
    EXPECT_EQ(dm->connection().userVersion(), TDovrel_DataModule::kSchemaVersion);
    // The database is chosen and the user query reopened before any rows are read.
    dm->openDatabase(db);
    dm->ReopenUserQuery();
    ASSERT_EQ(dm->userQuery().rowCount(), 1);
    const Examinee e = dm->userQuery().examinee(0);
    EXPECT_EQ(e.fio, "Иванов");
    EXPECT_EQ(e.group, "Группа 1");
    EXPECT_EQ(dm->userQuery().dateAt(0, "QUINDAR"), QDate(2003, 3, 5));
}

TEST_F(DataModule, ADatabaseOfANewerSchemaIsNotTouched)
{
    // Marks the file one version ahead. Opening it again must throw DbError instead of working
    // with that schema.
    openDataModule()->connection().setUserVersion(TDovrel_DataModule::kSchemaVersion + 1);
    EXPECT_THROW(openDataModule(), DbError);
}

TEST_F(DataModule, WritesTheProgramFolderIntoTheSystemSettings)
{
    openDataModule();
    // The folder is read from system-scope settings under the organisation and application names.
    QSettings registry(QSettings::SystemScope, "Veltara", "Dovrel");
    EXPECT_EQ(registry.value("Path").toString(), QDir::cleanPath(folder.path()));
}

// --- Module columns ---

TEST_F(DataModule, ANewSectionAddsExactlyOneEmptyColumnOnceAndRemovedSectionsKeepTheirs)
{
    // A module list with a single section. The date stamped for Петров fills his QUINDAR column.
    writeModuleList("[QUINDAR]\nModule=Quindar.so\n");
    {
        auto dm = openWithDatabase();
        const qint64 id = add(*dm, "Петров");
        dm->stampTestDate("QUINDAR", id);
    }
    // Adding NEWTEST appends one column after QUINDAR, and no row has a value in it.
    writeModuleList("[QUINDAR]\nModule=Quindar.so\n[NEWTEST]\nModule=New.so\n");
    QStringList after;
    {
        auto dm = openDataModule();
        after = columnsOf(*dm, "USER");
        EXPECT_EQ(after, QStringList(
                             {"ID_USER", "ID_DBUSER", "FIO", "AGE", "SEX", "GROUP", "DATA_KEY", "QUINDAR", "NEWTEST"}));
        auto q = dm->connection().prepare("SELECT count(*) FROM \"USER\" WHERE \"NEWTEST\" IS NOT NULL");
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getInt(), 0);
    }
    // A second start, a section differing only in letter case, and a removed section change nothing.
    writeModuleList("[newtest]\nModule=New.so\n");
    // With QUINDAR gone from the list and NEWTEST written in lower case, the USER columns are the
    // same as in the previous run.
    auto dm = openDataModule();
    EXPECT_EQ(columnsOf(*dm, "USER"), after);
    auto q = dm->connection().prepare("SELECT count(*) FROM \"USER\" WHERE \"QUINDAR\" IS NOT NULL");
    ASSERT_TRUE(q.executeStep());
    // The one date stamped in the first run is still there.
    EXPECT_EQ(q.getColumn(0).getInt(), 1);
}

TEST_F(DataModule, SectionsThatAreNoIdentifiersAreSkipped)
{
    // Sections that start with a digit, contain a hyphen or contain SQL text are skipped. Good_2
    // and GOOD_2 differ only in case, so only the first counts, and its caption is the one used.
    writeModuleList("[1BAD]\nModule=a.so\n[Bad-Name]\nModule=b.so\n[X\" DATE); DROP TABLE \"DB\"; --]\nModule=c.so\n"
                    "[Good_2]\nCaption=Хороший\nModule=d.so\n[GOOD_2]\nCaption=Повтор\n");
    auto dm = openDataModule();
    // The column shows as GOOD_2 only because columnsOf upper-cases it; userColumns keeps Good_2
    // as written.
    EXPECT_EQ(columnsOf(*dm, "USER"),
              QStringList({"ID_USER", "ID_DBUSER", "FIO", "AGE", "SEX", "GROUP", "DATA_KEY", "GOOD_2"}));
    EXPECT_EQ(dm->userColumns().last(), "Good_2");
    ASSERT_EQ(dm->modules().size(), 1u);
    EXPECT_EQ(dm->modules()[0].caption, "Хороший");
    // The section written as SQL text left the DB table in place.
    EXPECT_TRUE(dm->connection().tableExists("DB"));
}

TEST_F(DataModule, NoModuleListGivesNoModulesAndNoDateColumns)
{
    // No module list file exists at all.
    QFile::remove(folder.file("Dovrel_Mod.ini"));
    auto dm = openDataModule();
    EXPECT_TRUE(dm->modules().empty());
    // Without modules the user model has only its fixed columns, up to FirstDateColumn.
    EXPECT_EQ(dm->userQuery().columnCount(), static_cast<int>(ExamineeModel::FirstDateColumn));
}

// --- Settings ---

TEST_F(DataModule, SettingsDefaultWithoutDovrelIni)
{
    // Without Dovrel.ini the settings take their built-in values, and no database is chosen.
    auto dm = openDataModule();
    EXPECT_EQ(dm->SortFields, QStringList({"fio"}));
    EXPECT_TRUE(dm->BestFit);
    EXPECT_FALSE(dm->WebSite.isEmpty());
    EXPECT_TRUE(dm->SupportMail.contains('@'));
    EXPECT_EQ(dm->CurrentDbId, 0);
    EXPECT_FALSE(dm->searchRemembered());
}

TEST_F(DataModule, LastSortingIsCheckedEntryByEntry)
{
    struct Case {
        const char* line;
        QStringList expected;
    };
    // An entry is kept only if it is a known column name, optionally followed by one DESC, and the
    // letter case is kept as written. If no entry survives, the list falls back to "fio". For
    // example, "NOSUCH,AGE DESC" keeps "AGE DESC", while "FIO ASC,AGE DESC DESC" keeps nothing and
    // gives "fio".
    const Case cases[] = {
        {"LastSorting=FIO,AGE DESC", {"FIO", "AGE DESC"}},     // read by QSettings as a string list
        {"LastSorting=\"FIO,AGE DESC\"", {"FIO", "AGE DESC"}}, // as written at exit
        {"LastSorting=age desc", {"age desc"}},
        {"LastSorting=QUINDAR DESC,fio", {"QUINDAR DESC", "fio"}},
        {"LastSorting=", {"fio"}},
        {"LastSorting=NOSUCH,AGE DESC", {"AGE DESC"}},
        {"LastSorting=FIO ASC,AGE DESC DESC", {"fio"}},
        {"LastSorting=\"FIO; DROP TABLE USER\"", {"fio"}},
        {"LastSorting=\"ID_USER) --,SEX\"", {"SEX"}},
        {"LastSorting=\"\\\"GROUP\\\"\"", {"fio"}},
    };
    int step = 0;
    for (const Case& c : cases) {
        folder.writeFile("Dovrel.ini", QByteArray("[General]\n") + c.line + "\n");
        // QSettings keeps a file it has read while its size and time stay the same: give each case a time of its own.
        QFile ini(folder.file("Dovrel.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadWrite));
        // Case n gets the current time plus n seconds, so no two files share a modification time.
        ini.setFileTime(QDateTime::currentDateTime().addSecs(++step), QFileDevice::FileModificationTime);
        ini.close();
        auto dm = openDataModule();
        EXPECT_EQ(dm->SortFields, c.expected) << c.line;
        // The accepted list must also be usable by the user query without throwing.
        EXPECT_NO_THROW(dm->ReopenUserQuery()) << c.line;
        // The module is closed before the next case rewrites the file.
        dm.reset();
    }
}

TEST_F(DataModule, SettingsSurviveARestart)
{
    {
        auto dm = openDataModule();
        // The changed fields persist across a restart without any explicit save call in the test.
        dm->SortFields = {"FIO", "AGE DESC"};
        dm->BestFit = false;
    }
    {
        auto dm = openDataModule();
        EXPECT_EQ(dm->SortFields, QStringList({"FIO", "AGE DESC"}));
        EXPECT_FALSE(dm->BestFit);
        dm->SortFields.clear(); // the last sorted column removed by a Ctrl-click
        // With the list cleared, the module writes an empty LastSorting at the end. The next open
        // reads that as empty and falls back to "fio".
        dm->DataModuleDestroy();
    }
    QSettings ini(folder.file("Dovrel.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("LastSorting").toString(), "");
    EXPECT_EQ(openDataModule()->SortFields, QStringList({"fio"}));
}

TEST_F(DataModule, AnInstalledProgramKeepsTheDatabaseAndSettingsInTheUsersDataFolder)
{
    // An installed program folder: no DB folder of its own but the module folders with their content.
    ASSERT_TRUE(QDir(folder.file("DB")).removeRecursively());
    // An empty content file in a module folder of the program folder.
    folder.writeFile("DB/Quindar/content.db", "");
    // While this object lives, the folder acts as an installed program, and data goes to
    // installed.dataFolder().
    const InstalledProgram installed(folder);
    {
        auto dm = openWithDatabase("Клиника");
        add(*dm, "Иванов");
        dm->BestFit = false;
    }
    const QDir data(installed.dataFolder());
    // The database, the module folder and the ini are created in the data folder, and nothing is
    // written into the program folder, not even a user.db beside the module's content.
    for (const char* made : {"DB/Dovrel.db", "DB/Quindar", "Dovrel.ini"})
        EXPECT_TRUE(data.exists(made)) << made;
    for (const char* untouched : {"DB/Dovrel.db", "Dovrel.ini", "DB/Quindar/user.db"})
        EXPECT_FALSE(QFile::exists(folder.file(untouched))) << untouched;

    // A second open finds the same single database and the saved BestFit.
    auto again = openDataModule();
    ASSERT_EQ(again->databases().size(), 1u);
    EXPECT_FALSE(again->BestFit);
}

TEST_F(DataModule, WebSiteAndSupportMailComeFromDovrelIni)
{
    // Both addresses and BestFit are read from the General section.
    folder.writeFile("Dovrel.ini",
                     "[General]\nWebSite=https://example.org/\nSupportMail=help@example.org\nBestFit=false\n");
    auto dm = openDataModule();
    EXPECT_EQ(dm->WebSite, "https://example.org/");
    EXPECT_EQ(dm->SupportMail, "help@example.org");
    EXPECT_FALSE(dm->BestFit);
}

TEST(MakerAddresses, OnlyAWebAddressAndAPlainMailAddressPass)
{
    struct Case {
        const char* configured;
        QString expected;
    };
    const QString site = QStringLiteral("https://www.veltara.ru/");
    const Case webSites[] = {
        {"https://example.org/", "https://example.org/"},
        {"  http://example.org/help?page=1  ", "http://example.org/help?page=1"},
        {"HTTPS://Example.ORG/", "https://example.org/"},
        {"www.example.org", "http://www.example.org"},
        {"", site},
        {"file:///etc/passwd", site},
        {"/usr/bin/xterm", site},
        {"javascript:alert(1)", site},
        {"ftp://example.org/", site},
        {"mailto:help@example.org", site},
        {"smb://server/share", site},
        {"https://www.veltara.ru@evil.example/", site},
        {"http://", site},
        {"https://exa mple.org/", site},
    };
    for (const auto& c : webSites)
        EXPECT_EQ(webSiteSetting(QString::fromUtf8(c.configured)), c.expected) << c.configured;

    const QString mail = QStringLiteral("support@veltara.ru");
    const Case mails[] = {
        {"help@example.org", "help@example.org"},
        {" first.last+tag@mail.example.co.uk ", "first.last+tag@mail.example.co.uk"},
        {"поддержка@пример.рф", "поддержка@пример.рф"},
        {"", mail},
        {"help", mail},
        {"help@", mail},
        {"@example.org", mail},
        {"help@example", mail},
        {"help@-example.org", mail},
        {"mailto:help@example.org", mail},
        {"help@example.org?subject=x", mail},
        {"help@example.org?attach=/etc/passwd", mail},
        {"help@example.org&body=x", mail},
        {"help@example.org,other@example.org", mail},
        {"he lp@example.org", mail},
        {"help@example.org\nBcc: other@example.org", mail},
        {"<help@example.org>", mail},
        {"%68elp@example.org", mail},
    };
    for (const auto& c : mails)
        EXPECT_EQ(supportMailSetting(QString::fromUtf8(c.configured)), c.expected) << c.configured;
}

TEST_F(DataModule, AddressesThatAreNotWhatTheyStandForGiveTheMakersOwn)
{
    // Both values are rejected, so both settings fall back to the defaults.
    folder.writeFile("Dovrel.ini", "[General]\nWebSite=file:///etc/passwd\nSupportMail=a@b.org?attach=/etc/passwd\n");
    auto dm = openDataModule();
    EXPECT_EQ(dm->WebSite, "https://www.veltara.ru/");
    EXPECT_EQ(dm->SupportMail, "support@veltara.ru");
}

} // namespace
} // namespace dovrel::test
