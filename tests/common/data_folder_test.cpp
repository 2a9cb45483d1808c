// Where the program's files and the user's data live: a portable copy keeps both in one folder, an installed
// program keeps its own files read-only and the data in the user's (or a shared) data folder.
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace dovrel;

namespace {

class DataFolder : public ::testing::Test {
protected:
    DataFolder()
    {
        // The machine's own system settings must not decide the outcome.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemSettings.path());
    }

    void setSharedFolder(const QString& value)
    {
        QSettings system(QSettings::SystemScope, QStringLiteral("Veltara"), QStringLiteral("Dovrel"));
        system.setValue(QStringLiteral("DataFolder"), value);
        system.sync();
    }

    QString inProgram(const QString& relative) const { return QDir::cleanPath(folder.file(relative)); }

    test::TempProgramFolder folder;
    QTemporaryDir systemSettings;
    QTemporaryDir shared;
};

TEST_F(DataFolder, APortableCopyKeepsItsDataBesideTheProgramWhateverIsSet)
{
    test::ScopedEnvironment xdg("XDG_DATA_HOME", shared.path());
    setSharedFolder(shared.path());
    ASSERT_TRUE(QDir(folder.file(QStringLiteral("DB"))).removeRecursively());

    EXPECT_FALSE(isInstalled());
    EXPECT_EQ(dataFolder(), QDir::cleanPath(folder.path()));
    EXPECT_EQ(dbFolder(), inProgram(QStringLiteral("DB")));
    EXPECT_EQ(dataPath(QStringLiteral("Dovrel.ini")), inProgram(QStringLiteral("Dovrel.ini")));
    EXPECT_EQ(userDatabasePath(QStringLiteral("Quindar")), inProgram(QStringLiteral("DB/Quindar/user.db")));
    EXPECT_EQ(contentDatabasePath(QStringLiteral("Quindar")), inProgram(QStringLiteral("DB/Quindar/content.db")));
    // Its DB folder comes with the copy: nothing is made where it is missing.
    EXPECT_TRUE(prepareDataFolder());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("DB"))));
    EXPECT_TRUE(QDir(shared.path()).isEmpty());
}

TEST_F(DataFolder, AnInstalledProgramKeepsTheUsersDataInTheUsersDataFolder)
{
    const test::InstalledProgram installed(folder);
    EXPECT_TRUE(isInstalled());
    EXPECT_EQ(dataFolder(), installed.dataFolder());
    EXPECT_EQ(dbFolder(), installed.dataFolder() + QStringLiteral("/DB"));
    EXPECT_EQ(dataPath(QStringLiteral("Dovrel.ini")), installed.dataFolder() + QStringLiteral("/Dovrel.ini"));
    EXPECT_EQ(userDatabasePath(QStringLiteral("Sarvik")),
              installed.dataFolder() + QStringLiteral("/DB/Sarvik/user.db"));
    EXPECT_EQ(contentDatabasePath(QStringLiteral("Sarvik")), inProgram(QStringLiteral("DB/Sarvik/content.db")));
    EXPECT_EQ(programPath(QStringLiteral("Templates")), inProgram(QStringLiteral("Templates")));

    // Without XDG_DATA_HOME the folder is below the home folder.
    const test::ScopedEnvironment noXdg("XDG_DATA_HOME");
    const test::ScopedEnvironment home("HOME", shared.path());
    EXPECT_EQ(dataFolder(), QDir::cleanPath(shared.path() + QStringLiteral("/.local/share/Dovrel")));
}

TEST_F(DataFolder, TheSystemSettingsPointEveryUserAtOneSharedFolder)
{
    const test::InstalledProgram installed(folder);
    const struct {
        QString value;
        QString expected;
    } cases[] = {
        {shared.path() + QStringLiteral("/clinic/"), QDir::cleanPath(shared.path() + QStringLiteral("/clinic"))},
        {QStringLiteral("  ") + shared.path() + QStringLiteral(" "), QDir::cleanPath(shared.path())},
        {QStringLiteral("clinic"), installed.dataFolder()}, // not an absolute path: each user keeps their own
        {QString(), installed.dataFolder()},
    };
    for (const auto& c : cases) {
        setSharedFolder(c.value);
        EXPECT_EQ(dataFolder(), c.expected) << c.value.toStdString();
    }
}

TEST_F(DataFolder, TheFirstStartMakesAPrivateDataFolderWithTheModuleFolders)
{
    const test::InstalledProgram installed(folder);
    folder.writeFile(QStringLiteral("DB/Quindar/content.db"), "");
    folder.writeFile(QStringLiteral("DB/Colvane/content.db"), "");

    ASSERT_TRUE(prepareDataFolder());
    const QString data = installed.dataFolder();
    for (const char* made : {"DB/Dovrel.db", "DB/Quindar/user.db", "DB/Colvane/user.db"})
        EXPECT_TRUE(QFileInfo(data + QLatin1Char('/') + QLatin1String(made)).isFile()) << made;
    EXPECT_EQ(QFileInfo(data).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther |
                                               QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions())
        << "another user could read the examinees";
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("DB/Dovrel.db"))));

    // Later starts keep what is there.
    QFile kept(data + QStringLiteral("/DB/Quindar/user.db"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    EXPECT_TRUE(prepareDataFolder());
    EXPECT_EQ(kept.size(), 4);

    // A shared folder keeps the rights its administrator gave it, and the group's users may write the databases
    // where the folder's rules (here a umask) allow it: the database engine alone would make them owner-writable.
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ExeGroup);
    const QFile::Permissions given = QFileInfo(shared.path()).permissions();
    setSharedFolder(shared.path());
    const mode_t umaskBefore = ::umask(002);
    EXPECT_TRUE(prepareDataFolder());
    ::umask(umaskBefore);
    EXPECT_EQ(QFileInfo(shared.path()).permissions(), given);
    for (const char* database : {"/DB/Dovrel.db", "/DB/Colvane/user.db"})
        EXPECT_TRUE(QFileInfo(shared.path() + QLatin1String(database)).permissions() & QFile::WriteGroup) << database;

    // A folder that cannot be made is told.
    setSharedFolder(folder.file(QStringLiteral("DB/Quindar/content.db")) + QStringLiteral("/Dovrel"));
    EXPECT_FALSE(prepareDataFolder());
}

} // namespace
