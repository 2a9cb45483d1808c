// The examinee list of a database with 100,000 examinees: reloading it sorted by FIO and then AGE descending
// through the list model, moving back to a remembered examinee, and the bare query on the same data, through the
// database layer and on the engine's own interface. The same for a database with a password, whose particulars
// are encrypted: the list decrypted and sorted in memory, beside the bare query that reads the same rows unsorted
// and decrypts them, and the opening of such a database (the password's key derivation).
#include "DataMod.h"
#include "DataProtection.h"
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
TDovrel_DataModule* protectedModule = nullptr; // the same examinees in a database with a password
int protectedId = 0;
const QString kPassword = QStringLiteral("Пароль-бенчмарка");
QString databasePath;

// Surnames, names and patronymics in mixed letter case, many equal surnames: the order needs the collation
// beyond the first letters.
void fill(TDovrel_DataModule& dm)
{
    const QStringList surnames{"Иванов",   "Петров",   "Сидоров",  "Смирнов",  "Кузнецов", "Попов",
                               "Васильев", "Соколов",  "Михайлов", "Новиков",  "Фёдоров",  "Морозов",
                               "Волков",   "Алексеев", "Лебедев",  "Семёнов",  "Егоров",   "Павлов",
                               "Козлов",   "Степанов", "Николаев", "Орлов",    "Андреев",  "Макаров",
                               "Никитин",  "Захаров",  "Зайцев",   "Соловьёв", "Борисов",  "Яковлев"};
    const QStringList names{"Иван",  "Пётр",  "Сергей",  "Алексей", "Анна",   "Мария",
                            "Елена", "Ольга", "Дмитрий", "Наталья", "Андрей", "Татьяна"};
    const QStringList patronymics{"Иванович",  "Петрович",   "Сергеевич",  "Алексеевна",
                                  "Андреевна", "Викторовна", "Николаевич", "Олегович"};
    QRandomGenerator rng(20240615);
    auto pick = [&](const QStringList& l) { return l[static_cast<int>(rng.bounded(static_cast<quint32>(l.size())))]; };
    auto& db = dm.connection();
    dovrel::WriteTransaction t(db);
    auto q =
        db.prepare("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\", QUINDAR) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kExaminees; ++i) {
        QString fio = pick(surnames) + ' ' + pick(names) + ' ' + pick(patronymics);
        switch (rng.bounded(4)) {
        case 0:
            fio = fio.toUpper();
            break;
        case 1:
            fio = fio.toLower();
            break;
        default:
            break;
        }
        q.bind(1, dm.CurrentDbId);
        q.bind(2, fio.toStdString());
        q.bind(3, static_cast<int>(5 + rng.bounded(116)));
        q.bind(4, rng.bounded(2) ? "М" : "Ж");
        q.bind(5, QString("Группа %1").arg(rng.bounded(40)).toStdString());
        if (rng.bounded(3) == 0)
            q.bind(6, QString("2023-%1-%2")
                          .arg(1 + rng.bounded(12), 2, 10, QChar('0'))
                          .arg(1 + rng.bounded(28), 2, 10, QChar('0'))
                          .toStdString());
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
void engineQuery(benchmark::State& state, const char* order,
                 int (*collation)(void*, int, const void*, int, const void*))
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

void BM_ProtectedListSortedFioAgeDesc(benchmark::State& state)
{
    protectedModule->SortFields = {"FIO", "AGE DESC"};
    for (auto _ : state)
        protectedModule->ReopenUserQuery();
    state.counters["rows"] = protectedModule->userQuery().rowCount();
}
BENCHMARK(BM_ProtectedListSortedFioAgeDesc)->Unit(benchmark::kMillisecond);

void BM_ProtectedListUnsorted(benchmark::State& state)
{
    protectedModule->SortFields.clear();
    for (auto _ : state)
        protectedModule->ReopenUserQuery();
}
BENCHMARK(BM_ProtectedListUnsorted)->Unit(benchmark::kMillisecond);

// The floor of the protected list: the same rows read unsorted through the database layer, each examinee's key
// unwrapped and the four particulars decrypted into texts, nothing kept.
void BM_ProtectedBareQueryAndDecryption(benchmark::State& state)
{
    const dovrel::SecureKey& databaseKey = protectedModule->databaseKey();
    const QString store = "Dovrel", table = "USER";
    for (auto _ : state) {
        auto q = protectedModule->connection().prepare(QString(kBareSelect).replace("FROM", ", DATA_KEY FROM"));
        q.bind(1, protectedId);
        dovrel::SecureKey key;
        qint64 n = 0;
        while (q.executeStep()) {
            const qint64 id = q.getColumn(0).getInt64();
            dovrel::unwrapExamineeKey(databaseKey, id, dovrel::columnText(q.getColumn(9)), key);
            QString fio = dovrel::decryptText(key, {store, table, "FIO", id}, dovrel::columnText(q.getColumn(2)));
            n += dovrel::decryptNumber(key, {store, table, "AGE", id}, dovrel::columnText(q.getColumn(3)));
            QString sex = dovrel::decryptText(key, {store, table, "SEX", id}, dovrel::columnText(q.getColumn(4)));
            QString group = dovrel::decryptText(key, {store, table, "GROUP", id}, dovrel::columnText(q.getColumn(5)));
            benchmark::DoNotOptimize(fio);
            benchmark::DoNotOptimize(sex);
            benchmark::DoNotOptimize(group);
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ProtectedBareQueryAndDecryption)->Unit(benchmark::kMillisecond);

// Opening a protected database: the password proved (Argon2id, interactive limits) and the database key opened.
void BM_OpenProtectedDatabase(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(protectedModule->checkPassword(protectedId, kPassword));
}
BENCHMARK(BM_OpenProtectedDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    // The same examinees twice (one seed): once in the clear, once given a password, which encrypts them.
    protectedId = dm.addDatabase("Большая закрытая", "");
    fill(dm);
    dm.editDatabase(protectedId, "Большая закрытая", kPassword);
    dm.addDatabase("Большая", "");
    fill(dm);
    dataModule = &dm;
    TDovrel_DataModule secret;
    if (!secret.checkPassword(protectedId, kPassword))
        return 1;
    secret.openDatabase(protectedId);
    protectedModule = &secret;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dataModule = nullptr;
    protectedModule = nullptr;
    return 0;
}
