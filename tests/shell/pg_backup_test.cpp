// A server's examinee data backed up and restored with PostgreSQL's own tools, by the commands the README gives
// its administrator: pg_dump of Dovrel's schemas, then pg_restore over the same database or into a new one. The
// lists and results come back as they were, a protected database's included; and the backup menu item of a
// workstation says where the server's backup is made.
#include "BackupFixture.h"
#include "DataServer.h"
#include "Main_Frm.h"

#include <QDir>
#include <QProcess>

#include <algorithm>

namespace dovrel::test {
namespace {

// The PostgreSQL client program `name` of the newest server version installed, as pg_cluster.sh takes it.
QString pgProgram(const QString& name)
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? name : QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(versions.last(), name);
}

// Runs a PostgreSQL tool against `server`'s database with `args`; fails the test with its messages unless it
// succeeds.
void runPg(const QString& tool, const ServerSettings& server, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(pgProgram(tool), QStringList{QStringLiteral("--host"), server.host, QStringLiteral("--username"),
                                         server.user, QStringLiteral("--dbname"), server.database} +
                                 args);
    ASSERT_TRUE(p.waitForFinished(120000)) << tool.toStdString() << " did not end";
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ":\n" << p.readAll().toStdString();
}

// The README's commands.
const QStringList kSchemas{QStringLiteral("--schema"), QStringLiteral("dovrel"),   QStringLiteral("--schema"),
                           QStringLiteral("quindar"),  QStringLiteral("--schema"), QStringLiteral("colvane"),
                           QStringLiteral("--schema"), QStringLiteral("sarvik")};

void dump(const ServerSettings& server, const QString& file)
{
    runPg(QStringLiteral("pg_dump"), server,
          kSchemas + QStringList{QStringLiteral("--format"), QStringLiteral("custom"), QStringLiteral("--file"), file});
}

void restore(const ServerSettings& server, const QString& file)
{
    runPg(QStringLiteral("psql"), server,
          {QStringLiteral("--no-psqlrc"), QStringLiteral("--set"), QStringLiteral("ON_ERROR_STOP=1"),
           QStringLiteral("--command"),
           QStringLiteral("DROP SCHEMA IF EXISTS dovrel, quindar, colvane, sarvik CASCADE")});
    runPg(QStringLiteral("pg_restore"), server,
          {QStringLiteral("--no-owner"), QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
           file});
}

class ServerBackup : public BackupData {
protected:
    QTemporaryDir dumps;
};

TEST_F(ServerBackup, PgDumpAndPgRestoreOfDovrelsSchemasGiveBackTheSameListsAndResults)
{
    const auto server = dataServer();
    ASSERT_TRUE(server);
    seedTwoDatabases();
    const QString clearBefore = contentsOf(clearId);
    const QString lockedBefore = contentsOf(lockedId, kPassword);
    ASSERT_TRUE(lockedBefore.contains(QStringLiteral("Орлова Мария"))) << lockedBefore.toStdString();
    const QString file = dumps.filePath(QStringLiteral("dovrel.dump"));
    dump(*server, file);

    // Over the same database, after more work (an examinee deleted, two added and tested).
    {
        auto dm = openDataModule();
        dm->openDatabase(clearId);
        dm->ReopenUserQuery();
        dm->deleteExaminees({dm->userQuery().idAt(0)});
        seed(*dm, QStringLiteral("Новиков Олег"), QStringLiteral("Зайцева Ольга"));
    }
    ASSERT_NE(contentsOf(clearId), clearBefore);
    restore(*server, file);
    EXPECT_EQ(contentsOf(clearId), clearBefore);
    EXPECT_EQ(contentsOf(lockedId, kPassword), lockedBefore);
    // New keys go on past the restored ones.
    {
        auto dm = openDataModule();
        dm->openDatabase(clearId);
        const qint64 next = add(*dm, QStringLiteral("После восстановления"));
        dm->ReopenUserQuery();
        for (int row = 0; row < dm->userQuery().rowCount(); ++row)
            if (dm->userQuery().idAt(row) != next)
                EXPECT_LT(dm->userQuery().idAt(row), next);
    }

    // Into a new, empty database, as after the loss of the server.
    const ServerDatabase fresh; // the data server from here on
    restore(fresh.settings(), file);
    EXPECT_EQ(contentsOf(clearId), clearBefore);
    EXPECT_EQ(contentsOf(lockedId, kPassword), lockedBefore);
}

TEST_F(ServerBackup, TheBackupMenuItemOfAWorkstationTellsThatTheServerIsBackedUpByItsAdministrator)
{
    auto dm = openWithDatabase();
    auto form = openMainWindow(*dm);
    action(*form, "Backup")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Information);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("pg_dump"))) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(dataServer()->database)) << dialogs.last().text.toStdString();
}

} // namespace
} // namespace dovrel::test
