// The examinee list of a database with 100,000 examinees: reloading it sorted by FIO and then AGE descending
// through the list model, moving back to a remembered examinee, and the bare query on the same data, through the
// database layer and on the engine's own interface.
#include "DataMod.h"
#include "Sorting.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace {

using dovrel::TDovrel_DataModule;

constexpr int kExaminees = 100000;

TDovrel_DataModule* dataModule = nullptr;
QString databasePath;

// Surnames, names and patronymics in mixed letter case, many equal surnames: the order needs the collation
// beyond the first letters.
void fill(TDovrel_DataModule& dm)
{
    const QStringList surnames{"Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
                               "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев",
                               "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов", "Андреев",
                               "Макаров", "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов", "Яковлев"};
    const QStringList names{"Иван", "Пётр", "Сергей", "Алексей", "Анна", "Мария", "Елена", "Ольга", "Дмитрий",
                            "Наталья", "Андрей", "Татьяна"};
    const QStringList patronymics{"Иванович", "Петрович", "Сергеевич", "Алексеевна", "Андреевна", "Викторовна",
                                  "Николаевич", "Олегович"};
    QRandomGenerator rng(20240615);
    auto pick = [&](const QStringList& l) { return l[static_cast<int>(rng.bounded(static_cast<quint32>(l.size())))]; };
    auto& db = dm.connection();
    dovrel::WriteTransaction t(db);
    auto q = db.prepare("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\", QUINDAR) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kExaminees; ++i) {
        QString fio = pick(surnames) + ' ' + pick(names) + ' ' + pick(patronymics);
        switch (rng.bounded(4)) {
        case 0: fio = fio.toUpper(); break;
        case 1: fio = fio.toLower(); break;
        default: break;
        }
        q.bind(1, dm.CurrentDbId);
        q.bind(2, fio.toStdString());
        q.bind(3, static_cast<int>(5 + rng.bounded(116)));
        q.bind(4, rng.bounded(2) ? "М" : "Ж");
        q.bind(5, QString("Группа %1").arg(rng.bounded(40)).toStdString());
        if (rng.bounded(3) == 0)
            q.bind(6, QString("2023-%1-%2").arg(1 + rng.bounded(12), 2, 10, QChar('0')).arg(1 + rng.bounded(28), 2, 10, QChar('0')).toStdString());
        else
            q.bind(6);
        q.exec();
        q.reset();
    }
    t.commit();
}

const char* kBareSelect = "SELECT ID_USER, ID_DBUSER, FIO, AGE, SEX, \"GROUP\", QUINDAR, COLVANE, SARVIK FROM \"USER\" "
                          "WHERE ID_DBUSER = ?";

void BM_ListSortedFioAgeDesc(benchmark::State& state)
{
    dataModule->SortFields = {"FIO", "AGE DESC"};
    for (auto _ : state)
        dataModule->ReopenUserQuery();
    state.counters["rows"] = dataModule->userQuery().rowCount();
}
BENCHMARK(BM_ListSortedFioAgeDesc)->Unit(benchmark::kMillisecond);

void BM_ListUnsorted(benchmark::State& state)
{
    dataModule->SortFields.clear();
    for (auto _ : state)
        dataModule->ReopenUserQuery();
}
BENCHMARK(BM_ListUnsorted)->Unit(benchmark::kMillisecond);

// A title click as the window runs it: remember the current examinee, re-sort, find the examinee's new row.
void BM_ReSortAndReturnToExaminee(benchmark::State& state)
{
    dataModule->SortFields = {"FIO"};
    dataModule->ReopenUserQuery();
    int row = 54321;
    for (auto _ : state) {
        const qint64 id = dataModule->userQuery().idAt(row);
        dataModule->SortFields = dovrel::sortFieldsAfterTitleClick(dataModule->SortFields, "AGE", true);
        dataModule->ReopenUserQuery();
        row = dataModule->userQuery().rowOfId(id);
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_ReSortAndReturnToExaminee)->Unit(benchmark::kMillisecond);

void BM_RowOfRememberedId(benchmark::State& state)
{
    const auto& list = dataModule->userQuery();
    qint64 id = list.idAt(list.rowCount() / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.rowOfId(id));
        id = id % kExaminees + 1;
    }
}
BENCHMARK(BM_RowOfRememberedId);

void bareQuery(benchmark::State& state, const char* order)
{
    for (auto _ : state) {
        auto q = dataModule->connection().prepare(QString(kBareSelect) + order);
        q.bind(1, dataModule->CurrentDbId);
        int n = 0;
        while (q.executeStep())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

void BM_BareQuerySortedNoCase(benchmark::State& state)
{
    bareQuery(state, " ORDER BY \"FIO\" COLLATE NOCASE, \"AGE\" COLLATE NOCASE DESC");
}
BENCHMARK(BM_BareQuerySortedNoCase)->Unit(benchmark::kMillisecond);

// The bare query on a connection of the engine's own, without the database layer: stepping through the rows.
// `collation` is registered on it as COLLATOR_ONLY when given.
void engineQuery(benchmark::State& state, const char* order, int (*collation)(void*, int, const void*, int, const void*))
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the database does not open");
        sqlite3_close(db);
        return;
    }
    if (collation)
        sqlite3_create_collation_v2(db, "COLLATOR_ONLY", SQLITE_UTF8, nullptr, collation, nullptr);
    const QByteArray sql = QByteArray(kBareSelect) + order;
    for (auto _ : state) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &q, nullptr);
        sqlite3_bind_int(q, 1, dataModule->CurrentDbId);
        int n = 0;
        while (sqlite3_step(q) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(q);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
}

// The same order through the collator alone, as the NOCASE collation compared before its shortcut.
int collatorOnly(void*, int n1, const void* s1, int n2, const void* s2)
{
    return dovrel::compareNoCase(QString::fromUtf8(static_cast<const char*>(s1), n1),
                                 QString::fromUtf8(static_cast<const char*>(s2), n2));
}

void BM_BareQuerySortedCollatorOnly(benchmark::State& state)
{
    engineQuery(state, " ORDER BY \"FIO\" COLLATE COLLATOR_ONLY, \"AGE\" DESC", collatorOnly);
}
BENCHMARK(BM_BareQuerySortedCollatorOnly)->Unit(benchmark::kMillisecond);

void BM_BareQuerySortedBinary(benchmark::State& state)
{
    bareQuery(state, " ORDER BY \"FIO\", \"AGE\" DESC");
}
BENCHMARK(BM_BareQuerySortedBinary)->Unit(benchmark::kMillisecond);

void BM_BareQueryUnsorted(benchmark::State& state)
{
    bareQuery(state, "");
}
BENCHMARK(BM_BareQueryUnsorted)->Unit(benchmark::kMillisecond);

// BM_BareQueryUnsorted without the database layer: what the layer costs.
void BM_EngineQueryUnsorted(benchmark::State& state)
{
    engineQuery(state, "", nullptr);
}
BENCHMARK(BM_EngineQueryUnsorted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QTemporaryDir systemSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemSettings.path());
    QDir(folder.path()).mkpath("DB");
    QFile modules(folder.filePath("Dovrel_Mod.ini"));
    if (!modules.open(QIODevice::WriteOnly))
        return 1;
    modules.write("[QUINDAR]\nShortCaption=16 PF\n[COLVANE]\nShortCaption=Люшер\n[SARVIK]\nShortCaption=Sarvik\n");
    modules.close();
    dovrel::setProgramFolder(folder.path());
    databasePath = folder.filePath("DB/Dovrel.db");

    TDovrel_DataModule dm;
    dm.addDatabase("Большая", "");
    fill(dm);
    dataModule = &dm;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dataModule = nullptr;
    return 0;
}
