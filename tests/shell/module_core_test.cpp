// The shell's side of the module interface, through real loads of the probe module.
#include "CoreFixture.h"
#include "DataServer.h"

#include "RuDate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstring>

namespace dovrel::test {
namespace {

// Each case turns an examinee row and a test date into the module's record. Every text pointer is
// non-null even when the text is empty, and a missing age becomes 0. An invalid date gives Tested
// 'N' and a null TestDate, while a valid one gives 'Y' and a Russian date text.
TEST(ExamineeRecord, CarriesTheRowWithTextsThatAreNeverNull)
{
    struct Case {
        Examinee examinee;
        QDate tested;
        char expectTested;
        const char* expectDate; // nullptr: a null pointer expected
    };
    // The second case traces as QDate(2003, 3, 5), then Tested 'Y', then "5 марта 2003": the day,
    // the month name in Russian, then the year. The third case has no age, so it expects Age 0.
    const Case cases[] = {
        {{12, 1, "Иванов Иван", 40, "М", "Первая", {}}, QDate(), 'N', nullptr},
        {{13, 1, "Петрова", 25, "Ж", "", {}}, QDate(2003, 3, 5), 'Y', "5 марта 2003"},
        {{14, 1, "", std::nullopt, "", "", {}}, QDate(2010, 12, 31), 'Y', "31 декабря 2010"},
    };
    for (const Case& c : cases) {
        // p is a reference into holder, so it is read only within this iteration, while holder
        // still exists.
        const ExamineeParams holder(c.examinee, c.tested);
        const ManParams& p = holder.params();
        EXPECT_EQ(p.IdUser, c.examinee.id);
        ASSERT_NE(p.Fio, nullptr);
        ASSERT_NE(p.Sex, nullptr);
        ASSERT_NE(p.GroupName, nullptr);
        EXPECT_EQ(QString::fromUtf8(p.Fio), c.examinee.fio);
        EXPECT_EQ(QString::fromUtf8(p.Sex), c.examinee.sex);
        EXPECT_EQ(QString::fromUtf8(p.GroupName), c.examinee.group);
        EXPECT_EQ(p.Age, c.examinee.age.value_or(0));
        EXPECT_EQ(p.Tested, c.expectTested);
        // The three Filler bytes must all be zero.
        EXPECT_EQ(std::memcmp(p.Filler, "\0\0\0", 3), 0);
        if (c.expectDate)
            EXPECT_STREQ(p.TestDate, c.expectDate);
        else
            EXPECT_EQ(p.TestDate, nullptr);
    }
}

// A NUL inside a stored text must not end the C string the module reads. The text after the NUL
// must still arrive, with a marker in the NUL's place.
TEST(ExamineeRecord, ANulInAStoredTextReachesTheModuleAsDamageNotAsItsBeginning)
{
    const QString damaged = QStringLiteral("М") + QChar(0) + QStringLiteral("Ж");
    const Examinee examinee{15, 1, QStringLiteral("Орлова") + QChar(0) + QStringLiteral("Мария"), 29, damaged, "", {}};
    const ExamineeParams holder(examinee, QDate());
    // The NUL's position holds a multi-byte marker, so the module cannot take the truncated "М" as
    // the whole value.
    EXPECT_STREQ(holder.params().Sex, "М\xEF\xBF\xBDЖ") << "not \"М\", which chose the men's norms";
    EXPECT_STREQ(holder.params().Fio, "Орлова\xEF\xBF\xBDМария");
}

// The probe's record of its last call, and whether its library is still mapped into the process.
class ModuleCalls : public ShellCore {
protected:
    // Points the probe's record at a file in the fixture folder. It also sets the application
    // properties that decide the probe's answer, which start as 0 and no throw.
    ModuleCalls()
    {
        recordPath = folder.file("probe.txt");
        qApp->setProperty("dovrel.probe.file", recordPath);
        qApp->setProperty("dovrel.probe.result", 0);
        qApp->setProperty("dovrel.probe.throw", false);
    }
    // Clears every property any test here sets, including "dovrel.probe.stored", which only some
    // tests set. This keeps the application-wide state from carrying over to the next test.
    ~ModuleCalls() override
    {
        for (const char* p : {"dovrel.probe.file", "dovrel.probe.result", "dovrel.probe.throw", "dovrel.probe.stored"})
            qApp->setProperty(p, QVariant());
    }

    // Writes a module list with a single [PROBE] section whose Module key names the library under
    // test.
    void listProbe(const QString& library)
    {
        writeModuleList(
            ("[PROBE]\nMenu=PROBE\nShortCaption=Проба\nCaption=Пробный модуль\nModule=" + library + "\n").toUtf8());
    }

    // Returns the key-value record the probe wrote about its latest call at recordPath.
    QMap<QString, QString> record() { return takeProbeRecord(recordPath); }

    // Reads the PROBE column from the table, not from the shell's cached list, so it shows what
    // was actually stored. A NULL column gives an invalid QDate, and EXPECT_TRUE fails the test if
    // the id has no row.
    QDate probeDate(TDovrel_DataModule& dm, qint64 id)
    {
        auto q = dm.connection().prepare("SELECT \"PROBE\" FROM \"USER\" WHERE ID_USER = ?");
        q.bind(1, static_cast<int64_t>(id));
        EXPECT_TRUE(q.executeStep());
        return fromIsoDate(columnText(q.getColumn(0)));
    }

    // Writes an ISO date text into one examinee's PROBE column directly, without going through the
    // shell.
    void setDate(TDovrel_DataModule& dm, qint64 id, const char* isoDate)
    {
        auto q = dm.connection().prepare("UPDATE \"USER\" SET \"PROBE\" = ? WHERE ID_USER = ?");
        q.bind(1, isoDate);
        q.bind(2, static_cast<int64_t>(id));
        q.exec();
    }

    QString recordPath;
    // The clock is fixed at this day, so a stamped date can be compared with today.
    const QDate today{2024, 6, 15};
    FixedClock clock{QDateTime(today, QTime(10, 0))};
};

// With result 0, the module sees the existing date and the date stays. Result 1 stamps today and
// reloads the list. Result 2 counts as no result.
TEST_F(ModuleCalls, AResultOf1StampsTodayAnd0LeavesTheDate)
{
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов Иван", 40, "М", "Первая");
    dm->connection().exec(QString("UPDATE \"USER\" SET \"PROBE\" = '2003-03-05' WHERE ID_USER = %1").arg(id));
    // After writing behind the shell's back, reopening the user query lets the shell's list carry
    // the new date.
    dm->ReopenUserQuery();

    auto outcome = dm->ShowTestSoftware("PROBE", id);
    EXPECT_EQ(outcome, TDovrel_DataModule::TestOutcome::NoResult);
    auto r = record();
    EXPECT_EQ(r["IdUser"], QString::number(id));
    EXPECT_EQ(r["Fio"], "Иванов Иван");
    EXPECT_EQ(r["Sex"], "М");
    EXPECT_EQ(r["Age"], "40");
    EXPECT_EQ(r["GroupName"], "Первая");
    EXPECT_EQ(r["Tested"], "Y");
    EXPECT_EQ(r["TestDate"], "5 марта 2003");
    EXPECT_EQ(probeDate(*dm, id), QDate(2003, 3, 5));

    qApp->setProperty("dovrel.probe.result", 1);
    // The lower-case section name still reaches the [PROBE] section.
    outcome = dm->ShowTestSoftware("probe", id);
    EXPECT_EQ(outcome, TDovrel_DataModule::TestOutcome::ResultStored);
    EXPECT_EQ(probeDate(*dm, id), QDate(2024, 6, 15));
    // The list was reloaded: it shows the new date.
    EXPECT_EQ(dm->userQuery().dateAt(dm->userQuery().rowOfId(id), "PROBE"), QDate(2024, 6, 15));

    // Any other byte is no stored result.
    qApp->setProperty("dovrel.probe.result", 2);
    // Clearing every date makes the module see Tested "N". Result 2 is neither 0 nor 1, so nothing
    // is stored.
    dm->connection().exec("UPDATE \"USER\" SET \"PROBE\" = NULL");
    dm->ReopenUserQuery();
    EXPECT_EQ(dm->ShowTestSoftware("PROBE", id), TDovrel_DataModule::TestOutcome::NoResult);
    EXPECT_EQ(record()["Tested"], "N");
    EXPECT_FALSE(probeDate(*dm, id).isValid());
}

// Empty texts reach the module as empty strings. The record shows "<null>" for the null TestDate
// of an examinee never tested.
TEST_F(ModuleCalls, EmptyTextsArriveAsEmptyTextsAndANeverTestedExamineeWithoutDate)
{
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "", 30, "", "");
    dm->ReopenUserQuery();
    dm->ShowTestSoftware("PROBE", id);
    auto r = record();
    EXPECT_EQ(r["Fio"], "");
    EXPECT_EQ(r["Sex"], "");
    EXPECT_EQ(r["GroupName"], "");
    EXPECT_EQ(r["Tested"], "N");
    EXPECT_EQ(r["TestDate"], "<null>");
}

// The first hook runs before the call and the second after it. The second hook still sees the
// library mapped. Unmapping happens only after the probe's deferred deletion has run, before
// ShowTestSoftware returns.
TEST_F(ModuleCalls, TheLibraryIsUnloadedAfterItsDeferredDeletesAndTheHooksSurroundTheCall)
{
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    dm->ReopenUserQuery();
    QStringList steps;
    ModuleRunner::Hooks hooks{
        [&] { steps << "hide"; },
        [&] { steps << (dovrel::test::libraryMapped(SHELL_PROBE) ? "show (loaded)" : "show (unloaded)"); }};
    dm->ShowTestSoftware("PROBE", id, hooks);
    EXPECT_EQ(steps, QStringList({"hide", "show (loaded)"}));
    EXPECT_EQ(record()["deferred"], "deleted");
    EXPECT_FALSE(dovrel::test::libraryMapped(SHELL_PROBE));
}

// The module's exception comes through as std::runtime_error. Even so, the show hook runs once,
// the library is unmapped, and no date is stored, although the result was set to 1.
TEST_F(ModuleCalls, AModuleThatFailsStillGetsTheWindowBackAndIsUnloaded)
{
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    dm->ReopenUserQuery();
    qApp->setProperty("dovrel.probe.result", 1);
    qApp->setProperty("dovrel.probe.throw", true);
    int shown = 0;
    // The hide hook is left empty, so only the show hook is counted.
    EXPECT_THROW(dm->ShowTestSoftware("PROBE", id, {{}, [&] { ++shown; }}), std::runtime_error);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(record()["deferred"], "deleted");
    EXPECT_FALSE(dovrel::test::libraryMapped(SHELL_PROBE));
    EXPECT_FALSE(probeDate(*dm, id).isValid());
}

// A library that cannot be loaded or an unknown section gives NotRun. No hook runs, no dialog is
// shown and no date is written. ExpExcel reports NotLoaded for the same library.
TEST_F(ModuleCalls, AMissingLibraryDoesNothing)
{
    listProbe("NoSuchModule.so");
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    dm->ReopenUserQuery();
    ScriptedDialogs dialogs;
    int hooks = 0;
    EXPECT_EQ(dm->ShowTestSoftware("PROBE", id, {[&] { ++hooks; }, [&] { ++hooks; }}),
              TDovrel_DataModule::TestOutcome::NotRun);
    EXPECT_EQ(dm->ExpExcel("PROBE"), ModuleRunner::Outcome::NotLoaded);
    EXPECT_EQ(dm->ShowTestSoftware("NOSUCHSECTION", id), TDovrel_DataModule::TestOutcome::NotRun);
    EXPECT_EQ(hooks, 0);
    // An empty dialogs.shown means no message reached the user.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(probeDate(*dm, id).isValid());
}

// This library runs tests and stores results. ExpExcel finds no export function in it and reports
// NoFunction, and the library is unmapped afterwards.
TEST_F(ModuleCalls, ALibraryWithOnlyShowWindRunsTestsButHasNoExport)
{
    listProbe(SHELL_PROBE_SHOW_ONLY);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    dm->ReopenUserQuery();
    qApp->setProperty("dovrel.probe.result", 1);
    EXPECT_EQ(dm->ShowTestSoftware("PROBE", id), TDovrel_DataModule::TestOutcome::ResultStored);
    EXPECT_EQ(probeDate(*dm, id), QDate(2024, 6, 15));
    EXPECT_EQ(dm->ExpExcel("PROBE"), ModuleRunner::Outcome::NoFunction);
    EXPECT_FALSE(dovrel::test::libraryMapped(SHELL_PROBE_SHOW_ONLY));
}

// The export receives the open database's id and its name, and the non-ASCII name arrives intact.
TEST_F(ModuleCalls, ExportGetsTheOpenDatabase)
{
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase("Клиника «Север»");
    EXPECT_EQ(dm->ExpExcel("PROBE"), ModuleRunner::Outcome::Called);
    auto r = record();
    EXPECT_EQ(r["ExportIdDb"], QString::number(dm->CurrentDbId));
    EXPECT_EQ(r["ExportDbName"], "Клиника «Север»");
    EXPECT_FALSE(dovrel::test::libraryMapped(SHELL_PROBE));
}

// A bare name found in the program folder resolves to its full path. An absolute path stays as
// given. A bare name that is absent is returned unchanged.
TEST_F(ModuleCalls, ABareNameIsTakenInTheProgramFolder)
{
    // The copy has its own name, so the load below succeeds only through the resolved path.
    ASSERT_TRUE(QFile::copy(SHELL_PROBE, folder.file("Probe.so")));
    listProbe("Probe.so");
    EXPECT_EQ(ModuleRunner::resolveLibrary("Probe.so"), folder.file("Probe.so"));
    EXPECT_EQ(ModuleRunner::resolveLibrary("/abs/Other.so"), "/abs/Other.so");
    EXPECT_EQ(ModuleRunner::resolveLibrary("Absent.so"), "Absent.so");
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    dm->ReopenUserQuery();
    EXPECT_EQ(dm->ShowTestSoftware("PROBE", id), TDovrel_DataModule::TestOutcome::NoResult);
    EXPECT_EQ(record()["IdUser"], QString::number(id));
}

// Another program locks the shell database while the module stores its result (a lock that lets others read, or
// one that does not): the result stays with the module, and its date is tried again for as long as the user asks,
// then left for the next start.
TEST_F(ModuleCalls, ALockedShellDatabaseLeavesTheDateToARetryOrToTheNextStart)
{
    // The lock is taken on the database file itself, so the test applies only without a data
    // server.
    if (dataServer())
        GTEST_SKIP() << "a lock on the file; a server's lock waits are tested with the database layer";
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    dm->ReopenUserQuery();
    qApp->setProperty("dovrel.probe.result", 1);
    std::unique_ptr<HeldLock> lock;
    // The other program takes its lock while the module runs.
    const auto lockDuringTheCall = [&](HeldLock::Kind kind) {
        // kind is copied because the hook runs after lockDuringTheCall has returned. lock is
        // shared by reference so the test can release it.
        return ModuleRunner::Hooks{[&, kind] { lock = std::make_unique<HeldLock>(folder.file("DB/Dovrel.db"), kind); },
                                   {}};
    };
    int asked = 0;
    // The two lock kinds differ in whether others may still read. With each kind, the retry
    // question is asked once, declined, and gives DateNotStamped with the column left empty.
    for (const auto kind : {HeldLock::Kind::Write, HeldLock::Kind::Exclusive}) {
        asked = 0;
        EXPECT_EQ(dm->ShowTestSoftware("PROBE", id, lockDuringTheCall(kind),
                                       [&] {
                                           ++asked;
                                           return false; // the user gives up
                                       }),
                  TDovrel_DataModule::TestOutcome::DateNotStamped);
        EXPECT_EQ(asked, 1);
        // The lock is released before probeDate reads the same file.
        lock.reset();
        EXPECT_FALSE(probeDate(*dm, id).isValid());
    }

    asked = 0;
    // The retry callback releases the lock and asks to try again. The second attempt stores today,
    // and the reloaded list shows it.
    EXPECT_EQ(dm->ShowTestSoftware("PROBE", id, lockDuringTheCall(HeldLock::Kind::Exclusive),
                                   [&] {
                                       ++asked;
                                       lock.reset(); // the other program is done
                                       return true;
                                   }),
              TDovrel_DataModule::TestOutcome::ResultStored);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(probeDate(*dm, id), today);
    EXPECT_EQ(dm->userQuery().dateAt(dm->userQuery().rowOfId(id), "PROBE"), today);
}

// At start, each module is asked once about every examinee without its date, in all examinee databases; those
// with a result get today's date, and a date already there stays.
TEST_F(ModuleCalls, TheNextStartDatesStoredResultsWhoseDateIsMissing)
{
    listProbe(SHELL_PROBE);
    // dated already has a date, so it is never asked. undated is asked but not reported. Only
    // undatedWithResult and otherDatabase get today, which is why the count expected is 2.
    qint64 undatedWithResult, undated, dated, otherDatabase;
    {
        auto dm = openWithDatabase("Первая");
        undatedWithResult = add(*dm, "Иванов");
        undated = add(*dm, "Петров");
        dated = add(*dm, "Сидоров");
        setDate(*dm, dated, "2003-03-05");
        // Орлов is added after the second database is created, so that row is the one from another
        // examinee database.
        dm->addDatabase("Вторая", {});
        otherDatabase = add(*dm, "Орлов");
    }
    // The probe reports stored results for these ids, given as a comma-separated list.
    qApp->setProperty("dovrel.probe.stored",
                      QString("%1,%2,%3").arg(undatedWithResult).arg(dated).arg(otherDatabase).toUtf8());

    // The first data module ended with its block. This one opens the existing databases as a fresh
    // start would.
    auto dm = openDataModule();
    EXPECT_EQ(dm->StampStoredResults(), 2);
    EXPECT_EQ(record()["StoredResultsAsked"],
              QString("%1,%2,%3").arg(undatedWithResult).arg(undated).arg(otherDatabase));
    EXPECT_EQ(probeDate(*dm, undatedWithResult), today);
    EXPECT_FALSE(probeDate(*dm, undated).isValid());
    EXPECT_EQ(probeDate(*dm, dated), QDate(2003, 3, 5));
    EXPECT_EQ(probeDate(*dm, otherDatabase), today);
    EXPECT_FALSE(dovrel::test::libraryMapped(SHELL_PROBE));

    // With no date missing, no module is loaded at all.
    setDate(*dm, undated, "2010-01-01");
    EXPECT_EQ(dm->StampStoredResults(), 0);
    EXPECT_FALSE(record().contains("StoredResultsAsked"));
}

// With no list set, the probe is asked but reports nothing. The show-only library and the missing
// one are never asked. In every case nothing is stamped.
TEST_F(ModuleCalls, ModulesThatCannotTellOrLackTheExportAreLeftOutOfTheDating)
{
    struct Case {
        QString library;
        bool answers; // the probe's list of results is set
        bool expectAsked;
    };
    const Case cases[] = {
        {SHELL_PROBE, false, true},           // asked, but cannot tell
        {SHELL_PROBE_SHOW_ONLY, true, false}, // an older module: no StoredResults
        {"NoSuchModule.so", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        listProbe(c.library);
        auto dm = openWithDatabase();
        const qint64 id = add(*dm, "Иванов");
        // A null QVariant leaves the property unset, so the probe cannot tell which results it
        // holds.
        qApp->setProperty("dovrel.probe.stored", c.answers ? QVariant(QByteArray::number(id)) : QVariant());
        EXPECT_EQ(dm->StampStoredResults(), 0);
        EXPECT_EQ(record().contains("StoredResultsAsked"), c.expectAsked);
        EXPECT_FALSE(probeDate(*dm, id).isValid());
    }
}

// At start, a file lock of either kind makes StampStoredResults throw DbLocked and write nothing.
// After release, the next call stamps one date.
TEST_F(ModuleCalls, ALockedShellDatabaseAtStartWritesNoDateUntilTheLockIsGone)
{
    if (dataServer())
        GTEST_SKIP() << "a lock on the file; a server's lock waits are tested with the database layer";
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Иванов");
    qApp->setProperty("dovrel.probe.stored", QByteArray::number(id));
    for (const auto kind : {HeldLock::Kind::Write, HeldLock::Kind::Exclusive}) {
        HeldLock lock(folder.file("DB/Dovrel.db"), kind);
        EXPECT_THROW(dm->StampStoredResults(), DbLocked);
        // The lock is released explicitly before probeDate reads the file.
        lock.release();
        EXPECT_FALSE(probeDate(*dm, id).isValid());
    }
    EXPECT_EQ(dm->StampStoredResults(), 1);
    EXPECT_EQ(probeDate(*dm, id), today);
}

} // namespace
} // namespace dovrel::test
