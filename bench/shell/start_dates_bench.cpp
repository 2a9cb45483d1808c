// The start's dating of stored results: the three modules loaded once each and asked about every examinee without
// their date. Steady state: every result already dated, so only the never-tested examinees are asked and nothing
// is written (the cost every start pays). Repair: the dates of 3 results in 10 missing in every module.
#include "BenchSupport.h"
#include "DataMod.h"
#include "Database.h"
#include "ProgramFolder.h"

#include <QSettings>

#include <benchmark/benchmark.h>

using namespace dovrel;
using namespace dovrel::bench;

namespace {

// Every third examinee (of ten) has a result in each module; the answer tables as the modules make them.
bool hasResult(int id)
{
    return id % 10 < 3;
}

void storeModuleResults(int examinees)
{
    struct Table {
        const char* file;
        const char* create;
        const char* insert;
    };
    const Table tables[] = {
        {"DB/Quindar/user.db",
         "CREATE TABLE \"User\" (User_ID INTEGER PRIMARY KEY, Blank_Data TEXT, Balls_Data TEXT, TypeForm INTEGER)",
         "INSERT INTO \"User\" VALUES (?, '', '10 11 12', NULL)"},
        {"DB/Colvane/user.db",
         "CREATE TABLE \"User\" (User_ID INTEGER PRIMARY KEY, FirstRow VARCHAR(50), SecondRow VARCHAR(50))",
         "INSERT INTO \"User\" VALUES (?, '3/4/2/5/1/6/0/7', '7/0/6/1/5/2/4/3')"},
        {"DB/Sarvik/user.db",
         "CREATE TABLE \"user\" (ManID INTEGER PRIMARY KEY, Answer TEXT NOT NULL DEFAULT '', "
         "NotEnd INTEGER NOT NULL DEFAULT 0)",
         "INSERT INTO \"user\" (ManID, NotEnd) VALUES (?, 1)"},
    };
    for (const Table& t : tables) {
        Connection db(programPath(QString::fromLatin1(t.file)), Connection::Mode::Create);
        WriteTransaction tx(db);
        db.exec(QString::fromLatin1(t.create));
        db.setUserVersion(1);
        auto insert = db.prepare(QString::fromLatin1(t.insert));
        for (int id = 1; id <= examinees; ++id) {
            if (!hasResult(id))
                continue;
            insert.bind(1, id);
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
}

// The module dates: those with a result dated, or (missingDates) none at all.
void setDates(int examinees, bool missingDates)
{
    Connection db(dbFolder() + QStringLiteral("/Dovrel.db"), Connection::Mode::ReadWrite);
    WriteTransaction tx(db);
    db.exec(QStringLiteral("UPDATE \"USER\" SET QUINDAR = NULL, COLVANE = NULL, SARVIK = NULL"));
    if (!missingDates) {
        auto update = db.prepare(QStringLiteral("UPDATE \"USER\" SET QUINDAR = '2024-01-01', COLVANE = '2024-01-01', "
                                                "SARVIK = '2024-01-01' WHERE ID_USER = ?"));
        for (int id = 1; id <= examinees; ++id)
            if (hasResult(id)) {
                update.bind(1, id);
                update.exec();
                update.reset();
            }
    }
    tx.commit();
}

void run(benchmark::State& state, bool missingDates)
{
    const int examinees = static_cast<int>(state.range(0));
    BenchFolder folder({QStringLiteral("Quindar.so"), QStringLiteral("Colvane.so"), QStringLiteral("Sarvik.so"),
                        QStringLiteral("Dovrel_Mod.ini")});
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder.file(QStringLiteral("system")));
    fillShellDatabase(examinees, QStringLiteral("QUINDAR"));
    storeModuleResults(examinees);
    TDovrel_DataModule dm;
    int stamped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setDates(examinees, missingDates);
        state.ResumeTiming();
        stamped = dm.StampStoredResults();
    }
    state.counters["examinees"] = examinees;
    state.counters["stamped"] = stamped;
    state.counters["peak_MiB"] = peakMiB();
}

void SteadyState(benchmark::State& state)
{
    run(state, false);
}
BENCHMARK(SteadyState)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void Repair(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(Repair)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
