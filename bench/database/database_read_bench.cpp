// The examinee list's read on both back ends: 10,000 and 100,000 examinee-like rows of one examinee database,
// sorted as the list sorts them (FIO in Russian order without regard to case, then AGE descending) and unsorted,
// every value read, on an SQLite file and in a schema of a private PostgreSQL cluster on a Unix socket.
// The cluster is the test suite's (DOVREL_TEST_SERVER names its record) or one this program starts and stops.
#include "Database.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using dovrel::Connection;

// The values double as the first benchmark argument and the first half of each databases key, so
// they must match the pairs built in engines and the keys set in main.
enum Engine { File = 0, Server = 1 };

// One connection per engine and row count, filled once.
std::map<std::pair<int, int>, std::unique_ptr<Connection>> databases;

// The generator is seeded the same way on every call, and every row takes exactly seven draws, so
// file and server databases of one size hold identical rows, and the 10,000-row data is the first
// part of the 100,000-row data.
void fill(Connection& db, int count)
{
    // autoIncrementKey gives the engine's own type for the key column; the INSERT below leaves
    // ID_USER out so the database numbers the rows.
    db.exec(QStringLiteral("CREATE TABLE \"USER\" (\"ID_USER\" %1, \"ID_DBUSER\" INTEGER, \"FIO\" VARCHAR(200), "
                           "\"AGE\" INTEGER, \"SEX\" VARCHAR(1), \"GROUP\" VARCHAR(150), \"QUINDAR\" DATE)")
                .arg(db.autoIncrementKey()));
    const QStringList surnames{"Иванов",   "Петров",   "Сидоров",  "Смирнов",  "Кузнецов", "Попов",
                               "Васильев", "Соколов",  "Михайлов", "Новиков",  "Фёдоров",  "Морозов",
                               "Волков",   "Алексеев", "Лебедев",  "Семёнов",  "Егоров",   "Павлов",
                               "Козлов",   "Степанов", "Николаев", "Орлов",    "Андреев",  "Макаров",
                               "Никитин",  "Захаров",  "Зайцев",   "Соловьёв", "Борисов",  "Яковлев"};
    const QStringList names{"Иван", "Пётр", "Сергей", "Алексей", "Анна", "Мария", "Елена", "Ольга"};
    QRandomGenerator rng(20240615);
    // The draw lies in [0, size), so every index is valid for a non-empty list.
    auto pick = [&](const QStringList& l) { return l[static_cast<int>(rng.bounded(static_cast<quint32>(l.size())))]; };
    dovrel::WriteTransaction t(db);
    auto q = db.prepare(QStringLiteral("INSERT INTO \"USER\" (\"ID_DBUSER\", \"FIO\", \"AGE\", \"SEX\", \"GROUP\", "
                                       "\"QUINDAR\") VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        QString fio = pick(surnames) + ' ' + pick(names);
        // About one name in three is upper-cased so the case-insensitive sort has mixed case to
        // fold.
        if (rng.bounded(3) == 0)
            fio = fio.toUpper();
        q.reset();
        // Rows with i divisible by 20 (0, 20, 40, ...) get ID_DBUSER 2 and are dropped by the
        // WHERE in read: of 10,000 rows, 500 go and 9,500 are returned.
        q.bind(1, 1 + static_cast<int>(i % 20 == 0)); // a few examinees of another examinee database
        dovrel::bindText(q, 2, fio);
        q.bind(3, static_cast<int>(18 + rng.bounded(60)));
        q.bind(4, rng.bounded(2) ? "М" : "Ж");
        dovrel::bindText(q, 5, QStringLiteral("Группа %1").arg(rng.bounded(40)));
        // About one row in three gets a date; the rest get NULL from bind with no value.
        if (rng.bounded(3) == 0)
            q.bind(6, "2023-03-05");
        else
            q.bind(6);
        q.exec();
    }
    // All count inserts share one transaction, committed once at the end.
    t.commit();
}

void read(benchmark::State& state, bool sorted)
{
    // range(0) is the engine and range(1) the row count, in the order engines passes them to Args.
    const auto found = databases.find({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    // Server entries exist only when main found a cluster, so server runs without one are reported
    // as skipped rather than failing.
    if (found == databases.end() || !found->second) {
        state.SkipWithError("no database for this engine (no PostgreSQL cluster?)");
        return;
    }
    Connection& db = *found->second;
    QString sql = QStringLiteral("SELECT \"ID_USER\", \"ID_DBUSER\", \"FIO\", \"AGE\", \"SEX\", \"GROUP\", \"QUINDAR\" "
                                 "FROM \"USER\" WHERE \"ID_DBUSER\" = ?");
    if (sorted)
        sql += QStringLiteral(" ORDER BY %1, \"AGE\" DESC").arg(db.noCase(QStringLiteral("\"FIO\"")));
    qint64 rows = 0;
    for (auto _ : state) {
        // The statement is prepared inside the loop, so each timed pass includes preparing it.
        auto q = db.prepare(sql);
        q.bind(1, 1);
        while (q.executeStep()) {
            // Column 1 is not read: the WHERE fixes it at 1.
            benchmark::DoNotOptimize(q.getColumn(0).getInt64());
            benchmark::DoNotOptimize(dovrel::columnText(q.getColumn(2)));
            benchmark::DoNotOptimize(q.getColumn(3).getInt());
            benchmark::DoNotOptimize(dovrel::columnText(q.getColumn(4)));
            benchmark::DoNotOptimize(dovrel::columnText(q.getColumn(5)));
            benchmark::DoNotOptimize(dovrel::columnText(q.getColumn(6)));
            ++rows;
        }
    }
    // kAvgIterations divides the total by the iteration count, so the counter shows rows per pass,
    // e.g. 9,500 for the 10,000-row database.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void BM_ListSorted(benchmark::State& state)
{
    read(state, true);
}
void BM_ListUnsorted(benchmark::State& state)
{
    read(state, false);
}

// Registers four runs per benchmark: (0, 10000), (0, 100000), (1, 10000) and (1, 100000).
void engines(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"server", "rows"});
    for (int engine : {File, Server})
        for (int rows : {10000, 100000})
            b->Args({engine, rows});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ListSorted)->Apply(engines);
BENCHMARK(BM_ListUnsorted)->Apply(engines);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; anything left over is an unknown argument and ends
    // the program with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The directory holds the SQLite files and the cluster record, and is removed when main
    // returns, after the cluster has been stopped.
    QTemporaryDir folder;
    // The suite's cluster when it runs; otherwise one of this program's own, stopped at the end.
    const QString script = QStringLiteral(DOVREL_SOURCE_DIR "/tests/support/pg_cluster.sh");
    const QString record = folder.filePath(QStringLiteral("pg-cluster"));
    // An empty DOVREL_TEST_SERVER means no suite cluster, so the script starts one and the
    // variable is pointed at its record for testServer to read.
    const bool ownCluster = qEnvironmentVariableIsEmpty("DOVREL_TEST_SERVER");
    if (ownCluster) {
        QProcess::execute(script, {QStringLiteral("start"), record});
        qputenv("DOVREL_TEST_SERVER", record.toLocal8Bit());
    }
    QString why;
    // On failure testServer returns no settings and fills why; the SQLite benchmarks still run.
    std::optional<dovrel::ServerSettings> server = dovrel::test::testServer(QStringLiteral("bench"), &why);
    if (!server)
        std::fprintf(stderr, "Server benchmarks skipped: %s\n", qPrintable(why));
    for (int rows : {10000, 100000}) {
        auto file = std::make_unique<Connection>(folder.filePath(QStringLiteral("list%1.db").arg(rows)),
                                                 Connection::Mode::Create);
        fill(*file, rows);
        databases[{File, rows}] = std::move(file);
        if (server) {
            dovrel::ServerSettings s = *server;
            // Each row count gets its own schema, the configured name with _10000 or _100000
            // appended; the drop loop rebuilds the same names.
            s.schema += QStringLiteral("_%1").arg(rows);
            auto onServer = std::make_unique<Connection>(s, Connection::Mode::Create);
            fill(*onServer, rows);
            // ANALYZE gives the planner fresh statistics before anything is timed.
            onServer->exec(QStringLiteral("ANALYZE \"USER\""));
            databases[{Server, rows}] = std::move(onServer);
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Every connection is closed before its schema is dropped and the cluster stopped.
    databases.clear();
    if (server)
        for (int rows : {10000, 100000}) {
            dovrel::ServerSettings s = *server;
            s.schema += QStringLiteral("_%1").arg(rows);
            dovrel::test::dropSchema(s);
        }
    if (ownCluster)
        QProcess::execute(script, {QStringLiteral("stop"), record});
    return 0;
}
