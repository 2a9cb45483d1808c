// Workstations that outlive their server: a private cluster of the test's own is stopped, started and crashed
// (kill -9 of the postmaster) under running data modules and windows, which go on without a restart.
#include "GuiFixture.h"

#include "DataServer.h"
#include "Main_Frm.h"
#include "TestServer.h"

#include "../../modules/colvane/Blank_Frm.h"
#include "../../modules/colvane/Data_Frm.h"
#include "../../modules/quindar/Data_Frm.h"
#include "../../modules/quindar/Test_Frm.h"
#include "../../modules/sarvik/Data_Frm.h"
#include "../../modules/sarvik/Testing_Frm.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <poll.h>

namespace dovrel::test {
namespace {

class Outage : public ShellGui {
protected:
    void SetUp() override
    {
        if (!cluster.available())
            GTEST_SKIP() << cluster.why().toStdString();
    }

    // Waits (up to 5 s, woken by the socket) until `dm` has heard of another workstation's change.
    static bool hears(TDovrel_DataModule& dm)
    {
        pollfd socket{dm.notificationSocket(), POLLIN, 0};
        for (int round = 0; round < 50; ++round) {
            if (dm.takeOthersChanges())
                return true;
            if (poll(&socket, 1, 100) < 0)
                return false;
        }
        return false;
    }

    static QStringList sorted(TDovrel_DataModule& dm)
    {
        QStringList out = names(dm);
        out.sort();
        return out;
    }

    PrivateCluster cluster;
};

TEST_F(Outage, DataModulesOutliveAStopAndStartOfTheServerAndHearEachOtherAgain)
{
    auto a = openWithDatabase();
    auto b = openDataModule();
    b->openDatabase(a->CurrentDbId);
    add(*a, QStringLiteral("Иванов"));
    ASSERT_TRUE(hears(*b));
    a->ReopenUserQuery();
    b->ReopenUserQuery();

    cluster.stop();
    // The server is away: the next statement says so in Russian, with libpq's text below, and the list stays.
    try {
        add(*a, QStringLiteral("Петров"));
        FAIL() << "stored with the server stopped";
    } catch (const DbConnectionLost& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Связь с сервером баз данных"))) << e.message().toStdString();
        EXPECT_FALSE(e.mayHaveCommitted());
    }
    EXPECT_FALSE(a->connected());
    EXPECT_THROW(a->ReopenUserQuery(), DbConnectionLost);
    EXPECT_EQ(names(*a), QStringList{QStringLiteral("Иванов")});
    EXPECT_FALSE(a->reconnect());

    cluster.start();
    // A workstation that tried meanwhile reconnects when asked (its window asks by itself); one that stayed idle
    // does not even notice: its next statement runs on a new connection.
    EXPECT_TRUE(a->reconnect());
    add(*b, QStringLiteral("Петров"));
    // Both listen again.
    ASSERT_TRUE(hears(*a));
    add(*a, QStringLiteral("Сидоров"));
    ASSERT_TRUE(hears(*b));
    a->ReopenUserQuery();
    b->ReopenUserQuery();
    const QStringList all{QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Сидоров")};
    EXPECT_EQ(sorted(*a), all);
    EXPECT_EQ(sorted(*b), all);
}

// The server process of a workstation's connection that waits for a lock, 0 while there is none.
qint64 waitingBackend(Connection& watcher)
{
    auto q = watcher.prepare(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND application_name = 'Dovrel' AND wait_event_type = 'Lock'"));
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

// Another workstation (a process of its own) caught in the middle of storing Quindar raw scores for examinee 7:
// this one holds the row, so the other's transaction waits for it.
class StoreCaught : public Outage {
protected:
    void SetUp() override
    {
        Outage::SetUp();
        if (IsSkipped())
            return;
        folder.copyFromDist(QStringLiteral("DB/Quindar/content.db"));
        quindar::TQuindar_Data().storeRawScores(7, QStringLiteral("1-1-1"));
        holder = std::make_unique<Connection>(cluster.settings(QStringLiteral("quindar")), Connection::Mode::ReadWrite);
        held = std::make_unique<WriteTransaction>(*holder);
        holder->exec(QStringLiteral("UPDATE \"User\" SET Balls_Data = Balls_Data WHERE User_ID = 7"));
        other.start(QStringLiteral(STORE_WORKSTATION), {cluster.settings().host, cluster.settings().database,
                                                        folder.path(), QStringLiteral("7"), QStringLiteral("9-9-9")});
        ASSERT_TRUE(other.waitForStarted());
        Connection watcher(cluster.settings(QStringLiteral("public")), Connection::Mode::ReadOnly);
        QElapsedTimer waited;
        waited.start();
        while (!(backend = waitingBackend(watcher)) && other.state() == QProcess::Running && waited.elapsed() < 20000)
            other.waitForFinished(5);
        ASSERT_NE(backend, 0) << "the other workstation never began its store: "
                              << other.readAllStandardError().toStdString();
    }
    void TearDown() override
    {
        held.reset();
        holder.reset();
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
        }
    }

    std::unique_ptr<Connection> holder;
    std::unique_ptr<WriteTransaction> held;
    QProcess other;
    qint64 backend = 0;
};

TEST_F(StoreCaught, AStoreWhoseConnectionBreaksBeforeItCommitsIsDoneOnceMoreOnANewConnection)
{
    // The other workstation's server process ends (as in a restart of the server) while its transaction waits.
    Connection(cluster.settings(QStringLiteral("public")), Connection::Mode::ReadWrite)
        .exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    held.reset();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    EXPECT_EQ(quindar::TQuindar_Data().findUser(7)->ballsData, QStringLiteral("9-9-9"));
}

TEST_F(StoreCaught, AServerKilledDuringAStoreLosesNothingAndTakesTheStoreOnceBack)
{
    quindar::TQuindar_Data here; // a workstation that was connected before the crash
    ASSERT_EQ(here.findUser(7)->ballsData, QStringLiteral("1-1-1"));
    cluster.crash();
    ASSERT_TRUE(other.waitForFinished(30000));
    // The store failed as a whole, in Russian, and said so: nothing half-written.
    EXPECT_EQ(other.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(other.readAllStandardError()).startsWith(QStringLiteral("Связь с сервером баз данных")));
    held.reset();
    holder.reset();

    cluster.start();
    EXPECT_EQ(here.findUser(7)->ballsData, QStringLiteral("1-1-1"));
    here.storeRawScores(7, QStringLiteral("2-2-2"));
    EXPECT_EQ(quindar::TQuindar_Data().findUser(7)->ballsData, QStringLiteral("2-2-2"));
}

// The main window while the server is away: one line says so, the list stays and is read-only; once the server is
// back the window reconnects by itself and reloads, showing what another workstation did meanwhile.
TEST_F(Outage, TheMainWindowGoesReadOnlyWhileTheServerIsAwayAndReloadsWhenItReturns)
{
    auto a = openWithDatabase();
    add(*a, QStringLiteral("Иванов"));
    a->ReopenUserQuery();
    auto form = openMainWindow(*a);
    auto b = openDataModule();
    b->openDatabase(a->CurrentDbId);
    auto* line = form->findChild<QLabel*>(QStringLiteral("ServerAway_Label"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());

    cluster.stop();
    // Noticed with no command tried: the server's goodbye wakes the window.
    QTRY_VERIFY_WITH_TIMEOUT(form->serverIsAway(), 10000);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Нет связи с сервером баз данных")));
    EXPECT_EQ(names(*a), QStringList{QStringLiteral("Иванов")});
    for (const char* name : {"AddTest", "EditTest", "DelTest", "CutTest", "PasteTest", "NewDB", "OpenDB", "Group"})
        EXPECT_FALSE(action(*form, name)->isEnabled()) << name;
    EXPECT_TRUE(action(*form, "SeekTest")->isEnabled());
    EXPECT_TRUE(dialogs.shown.empty());
    shoot(*form, QStringLiteral("main_server_away.png"));

    cluster.start();
    add(*b, QStringLiteral("Петров"));
    QTRY_VERIFY_WITH_TIMEOUT(!form->serverIsAway(), 15000);
    EXPECT_FALSE(line->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(sorted(*a), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров")}), 5000);
    EXPECT_TRUE(action(*form, "AddTest")->isEnabled());
    // Notices come again: a third examinee appears without any command here.
    add(*b, QStringLiteral("Сидоров"));
    QTRY_COMPARE_WITH_TIMEOUT(names(*a).size(), 3, 5000);
    EXPECT_TRUE(dialogs.shown.empty());
}


// --- Nothing entered is lost ----------------------------------------------------------------------------------------

// What the examinee was, for the module windows.
ExamineeRecord examinee(int id)
{
    ExamineeRecord e;
    e.id = id;
    e.fio = "Петрова Анна Сергеевна";
    e.sex = "Ж";
    e.age = 34;
    return e;
}

bool lostConnectionSaid(const ScriptedDialogs& dialogs)
{
    return !dialogs.shown.empty() && dialogs.last().text.contains(QStringLiteral("Связь с сервером баз данных"));
}

// The colour rankings typed in stay in the entry window while the server is away; OK stores them once it is back,
// with no restart.
TEST_F(Outage, ColourRankingsStayInTheEntryWindowUntilTheServerIsBack)
{
    folder.copyFromDist(QStringLiteral("DB/Colvane/content.db"));
    colvane::TColvane_Data data;
    data.setExaminee(examinee(7).params());
    colvane::TBlank_Form form(data);
    form.show();
    auto* grid = form.findChild<QStandardItemModel*>(QStringLiteral("Blank_MemoryData"));
    ASSERT_NE(grid, nullptr);
    const QString rows[2] = {QStringLiteral("34251607"), QStringLiteral("70615243")};
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 8; ++c)
            grid->item(r, c)->setData(rows[r][c - 1].digitValue(), Qt::EditRole);

    cluster.stop();
    clickChild(&form, "Ok_But");
    EXPECT_TRUE(lostConnectionSaid(dialogs)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.enteredRow(0), (colvane::EnteredRow{3, 4, 2, 5, 1, 6, 0, 7}));

    cluster.start();
    clickChild(&form, "Ok_But");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const auto stored = colvane::TColvane_Data().findUser(7);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, QStringLiteral("3/4/2/5/1/6/0/7"));
}

// 187 answers given on screen while the server went away: they stay, the examinee on the last statement, whose
// answer stores them all once the server is back.
TEST_F(Outage, QuestionnaireAnswersOnScreenAreKeptAndStoredWhenTheServerIsBack)
{
    folder.copyFromDist(QStringLiteral("DB/Quindar/content.db"));
    quindar::TQuindar_Data data;
    data.ExamineeId = 5;
    data.ExamineeSex = QStringLiteral("М");
    data.ExamineeAge = 40;
    quindar::TTest_Form form(data, 0, data.questions(0));
    form.show();
    const int count = static_cast<int>(form.Answers.size());
    ASSERT_EQ(count, 187);
    for (int i = 1; i < count; ++i)
        form.Ans1_But->click();

    cluster.stop();
    // The last answer: the end is announced, the store fails, and keeping the answers is the default.
    form.Ans2_But->click();
    ASSERT_GE(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[dialogs.shown.size() - 2].text, QStringLiteral("Тестирование закончено"));
    EXPECT_TRUE(lostConnectionSaid(dialogs)) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.AnswerPos, count - 1);

    cluster.start();
    form.Ans2_But->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(quindar::TQuindar_Data().findUser(5)->blankData, QString(count - 1, QLatin1Char('1')) + QLatin1Char('2'));
}

// The same for the 566 statements of the inventory: closing after the last answer stores them, and while the server
// is away the window stays with them.
TEST_F(Outage, InventoryAnswersOnScreenAreKeptAndStoredWhenTheServerIsBack)
{
    folder.copyFromDist(QStringLiteral("DB/Sarvik/content.db"));
    sarvik::TSarvik_Data data;
    ExamineeRecord e = examinee(12);
    e.sex = "М";
    data.setExaminee(e.params());
    const int n = data.itemCount();
    sarvik::TTesting_Form form(data);
    form.show();
    for (int i = 1; i < n; ++i)
        QTest::keyClick(&form, Qt::Key_1);

    cluster.stop();
    QTest::keyClick(&form, Qt::Key_2);
    EXPECT_TRUE(lostConnectionSaid(dialogs)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form.isVisible());

    cluster.start();
    form.close();
    EXPECT_FALSE(form.isVisible());
    const auto row = sarvik::TSarvik_Data().findUser(12);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer, QString(n - 1, QLatin1Char('+')) + QLatin1Char('-'));
    EXPECT_TRUE(row->notEnd);
}

} // namespace
} // namespace dovrel::test
