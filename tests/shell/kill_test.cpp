// A workstation killed (kill -9) while it stores a result on the server: its transaction goes, the row stays as it
// was, and the other workstation stores at once.
#include "CoreFixture.h"
#include "DataServer.h"

#include "../../modules/quindar/Data_Frm.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

namespace dovrel::test {
namespace {

class Killed : public ShellCore {
protected:
    Killed() { folder.copyFromDist(QStringLiteral("DB/Quindar/content.db")); }
};

// The server process of a workstation's connection that waits for a lock, 0 while there is none.
qint64 waitingBackend(Connection& watcher)
{
    auto q = watcher.prepare(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND application_name = 'Dovrel' AND wait_event_type = 'Lock'"));
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

TEST_F(Killed, AWorkstationKilledWhileStoringLeavesTheServerConsistent)
{
    const auto server = dataServer();
    if (!server)
        GTEST_SKIP() << "a workstation of its own needs a server";
    quindar::TQuindar_Data().storeRawScores(7, QStringLiteral("1-1-1"));

    // This workstation holds the examinee's row, so the other one is caught inside its store.
    Connection holder(inSchema(*server, QStringLiteral("quindar")), Connection::Mode::ReadWrite);
    auto held = std::make_unique<WriteTransaction>(holder);
    holder.exec(QStringLiteral("UPDATE \"User\" SET Balls_Data = Balls_Data WHERE User_ID = 7"));

    QProcess other;
    other.start(QStringLiteral(STORE_WORKSTATION),
                {server->host, server->database, folder.path(), QStringLiteral("7"), QStringLiteral("9-9-9")});
    ASSERT_TRUE(other.waitForStarted());
    Connection watcher(inSchema(*server, QStringLiteral("public")), Connection::Mode::ReadOnly);
    QElapsedTimer waited;
    waited.start();
    qint64 backend = 0;
    while (!(backend = waitingBackend(watcher)) && other.state() == QProcess::Running && waited.elapsed() < 20000)
        other.waitForFinished(5);
    ASSERT_NE(backend, 0) << "the other workstation never began its store: "
                          << other.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(other.processId()), SIGKILL);
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitStatus(), QProcess::CrashExit);
    held.reset();

    // The killed transaction is gone with its connection: the row is as it was, and this workstation stores at once.
    quindar::TQuindar_Data data;
    EXPECT_EQ(data.findUser(7)->ballsData, QStringLiteral("1-1-1"));
    data.storeRawScores(7, QStringLiteral("2-2-2"));
    EXPECT_EQ(data.findUser(7)->ballsData, QStringLiteral("2-2-2"));
    EXPECT_EQ(data.allUsers().size(), 1);
}

} // namespace
} // namespace dovrel::test
