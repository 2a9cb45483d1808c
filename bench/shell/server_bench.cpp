// Working on a server beside working on files (argument "server" 0: an SQLite file, 1: the private PostgreSQL
// cluster of the tests, started with tests/support/pg_cluster.sh and named by DOVREL_TEST_SERVER): the examinee list
// of 100,000 examinees opened and sorted by FIO and AGE descending through the data module, the bare query with the
// same order, one result stored by a module, and a change of one workstation reaching a second one.
#include "BenchSupport.h"
#include "DataMod.h"
#include "DataServer.h"
#include "TestServer.h"

#include "../../modules/quindar/Data_Frm.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <poll.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

using dovrel::TDovrel_DataModule;

constexpr int kExaminees = 100000;

// Per engine: the data module (the list), a second workstation, and a module's data.
struct Engine {
    std::unique_ptr<TDovrel_DataModule> list;
    std::unique_ptr<TDovrel_DataModule> other;
    std::unique_ptr<quindar::TQuindar_Data> module;
};
std::array<Engine, 2> engines;

void fill(TDovrel_DataModule& dm)
{
    const QStringList surnames{"Иванов",  "Петров",   "Сидоров", "Смирнов",  "Кузнецов",
                               "Попов",   "Васильев", "Соколов", "Михайлов", "Новиков",
                               "Фёдоров", "Морозов",  "Волков",  "Алексеев", "Лебедев"};
    const QStringList names{"Иван", "Пётр", "Сергей", "Анна", "Мария", "Елена", "Ёлка", "ольга"};
    auto& db = dm.connection();
    dovrel::WriteTransaction t(db);
    auto q = db.prepare("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kExaminees; ++i) {
        q.bind(1, dm.CurrentDbId);
        q.bind(2, (surnames[(i * 7) % surnames.size()] + ' ' + names[(i * 3) % names.size()]).toStdString());
        q.bind(3, 18 + (i * 13) % 60);
        q.bind(4, i % 2 ? "М" : "Ж");
        q.exec();
        q.reset();
    }
    t.commit();
}

Engine* engineOf(benchmark::State& state)
{
    Engine& e = engines[static_cast<std::size_t>(state.range(0))];
    if (!e.list)
        state.SkipWithError("no PostgreSQL test cluster (DOVREL_TEST_SERVER)");
    return e.list ? &e : nullptr;
}

void BM_OpenSortedList(benchmark::State& state)
{
    Engine* e = engineOf(state);
    if (!e)
        return;
    e->list->SortFields = {"FIO", "AGE DESC"};
    for (auto _ : state)
        e->list->ReopenUserQuery();
    state.counters["rows"] = e->list->userQuery().rowCount();
}
BENCHMARK(BM_OpenSortedList)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The list's statement alone, each row's values read: what the list adds on top is the model.
void BM_BareSortedQuery(benchmark::State& state)
{
    Engine* e = engineOf(state);
    if (!e)
        return;
    auto& db = e->list->connection();
    // A server keeps the age in text (for protected databases' ciphertext); the list orders it as a number.
    const QString sql = QStringLiteral("SELECT ID_USER, ID_DBUSER, FIO, AGE, SEX, \"GROUP\" FROM \"USER\" "
                                       "WHERE ID_DBUSER = ? ORDER BY %1, %2 DESC")
                            .arg(db.noCase(QStringLiteral("FIO")),
                                 db.onServer() ? QStringLiteral("CAST(AGE AS bigint)") : QStringLiteral("AGE"));
    for (auto _ : state) {
        auto q = db.prepare(sql);
        q.bind(1, e->list->CurrentDbId);
        int n = 0;
        while (q.executeStep()) {
            benchmark::DoNotOptimize(q.getColumn(2).getText());
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareSortedQuery)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One result as a module stores it (one transaction), then the shell's date stamp.
void BM_StoreOneResult(benchmark::State& state)
{
    Engine* e = engineOf(state);
    if (!e)
        return;
    int id = 1;
    for (auto _ : state) {
        e->module->storeRawScores(id, QStringLiteral("1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18"));
        e->list->stampTestDate(QStringLiteral("QUINDAR"), id);
        id = id % kExaminees + 1;
    }
}
BENCHMARK(BM_StoreOneResult)->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An edit on one workstation until the second one has heard of it (a server only: files carry no notices, a
// workstation there sees another one's change only when its list is reloaded).
void BM_NotifySecondWorkstation(benchmark::State& state)
{
    Engine* e = engineOf(state);
    if (!e)
        return;
    int age = 20;
    for (auto _ : state) {
        e->list->updateExaminee(1, {QStringLiteral("Иванов Иван"), age = age % 90 + 1, QStringLiteral("М"), {}});
        pollfd socket{e->other->notificationSocket(), POLLIN, 0};
        while (!e->other->takeOthersChanges())
            poll(&socket, 1, 1000);
    }
}
BENCHMARK(BM_NotifySecondWorkstation)->ArgName("server")->Arg(1)->Unit(benchmark::kMicrosecond);

void open(Engine& e)
{
    e.list = std::make_unique<TDovrel_DataModule>();
    e.list->addDatabase("Большая", "");
    fill(*e.list);
    e.other = std::make_unique<TDovrel_DataModule>();
    e.other->openDatabase(e.list->CurrentDbId);
    e.module = std::make_unique<quindar::TQuindar_Data>();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir systemSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemSettings.path());
    dovrel::bench::BenchFolder folder({"DB/Quindar/content.db"});
    QFile modules(folder.file("Dovrel_Mod.ini"));
    if (!modules.open(QIODevice::WriteOnly))
        return 1;
    modules.write("[QUINDAR]\nShortCaption=16 PF\n[COLVANE]\nShortCaption=Люшер\n[SARVIK]\nShortCaption=Sarvik\n");
    modules.close();

    open(engines[0]);
    QString why;
    std::optional<dovrel::test::ServerDatabase> server;
    if (dovrel::test::testServer(QStringLiteral("bench"), &why)) {
        server.emplace();
        open(engines[1]);
        engines[1].list->connection().exec(QStringLiteral("ANALYZE \"USER\""));
    } else {
        std::fprintf(stderr, "Server benchmarks skipped: %s\n", qPrintable(why));
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engines = {};
    return 0;
}
