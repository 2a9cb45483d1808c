// The way back after the server was away (stopped with pg_ctl stop -m fast and started again): the time from the
// server taking connections again until the main window works again, read-only state left and its list reloaded,
// with no user action; beside its floor, libpq's own reset of one connection. Each measurement stops and starts a
// private cluster; the times are the program's own (manual time).
#include "BenchSupport.h"
#include "DataMod.h"
#include "Main_Frm.h"
#include "TestServer.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<dovrel::test::PrivateCluster> cluster;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Runs the event loop until `done`, at most 30 s.
template <class F>
bool spinUntil(F&& done)
{
    const auto start = Clock::now();
    while (!done()) {
        if (seconds(start) > 30)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void BM_WindowWorksAgainAfterServerReturn(benchmark::State& state)
{
    dovrel::bench::BenchFolder folder;
    auto dm = std::make_unique<dovrel::TDovrel_DataModule>();
    dm->addDatabase(QStringLiteral("Поликлиника"), {});
    for (int i = 0; i < 1000; ++i)
        dm->addExaminee({QStringLiteral("Тестируемый %1").arg(i), 30, QStringLiteral("М"), {}});
    TDovrel_Form form(*dm);
    form.showList();
    for (auto _ : state) {
        cluster->stop();
        if (!spinUntil([&] { return form.serverIsAway(); })) {
            state.SkipWithError("the window never noticed the server going");
            return;
        }
        cluster->start();
        const auto back = Clock::now();
        if (!spinUntil([&] { return !form.serverIsAway(); })) {
            state.SkipWithError("the window never came back");
            return;
        }
        state.SetIterationTime(seconds(back));
    }
    state.counters["rows"] = dm->userQuery().rowCount();
}
BENCHMARK(BM_WindowWorksAgainAfterServerReturn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The floor: one libpq connection reset once the server takes connections again.
void BM_BareLibpqReset(benchmark::State& state)
{
    const dovrel::ServerSettings s = cluster->settings();
    const QByteArray conninfo = QStringLiteral("host=%1 dbname=%2 user=%3").arg(s.host, s.database, s.user).toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    for (auto _ : state) {
        cluster->stop();
        cluster->start();
        const auto back = Clock::now();
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK) {
            state.SkipWithError(PQerrorMessage(conn));
            break;
        }
        state.SetIterationTime(seconds(back));
    }
    PQfinish(conn);
}
BENCHMARK(BM_BareLibpqReset)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    cluster = std::make_unique<dovrel::test::PrivateCluster>();
    if (!cluster->available()) {
        std::fprintf(stderr, "%s\n", qPrintable(cluster->why()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cluster.reset();
    return 0;
}
