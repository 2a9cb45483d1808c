// Opening a protected database (Argon2id at the default limits, time and peak memory), encrypting and decrypting
// one value, and reading 100,000 examinees of four encrypted fields each (their data keys unwrapped one by one).
#include "DataProtection.h"

#include <QList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace dovrel;

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// The process's peak before any derivation. BM_OpenWithPassword runs first (benchmarks run in the order they are
// registered), so the rise of the peak during it is the derivation's own.
const long startPeakKiB = peakRssKiB();

void BM_OpenWithPassword(benchmark::State& state)
{
    const SecureKey databaseKey = SecureKey::random();
    const KeyRecord record = KeyRecord::make(1, databaseKey, QStringLiteral("пароль"), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(record.open(QStringLiteral("пароль")));
    state.counters["peak_MiB"] = double(peakRssKiB() - startPeakKiB) / 1024;
}
BENCHMARK(BM_OpenWithPassword)->Unit(benchmark::kMillisecond);

const FieldPlace Fio{QStringLiteral("Dovrel"), QStringLiteral("USER"), QStringLiteral("FIO"), 17};
const QString Name = QStringLiteral("Константинопольская Анна-Мария Владимировна");

void BM_EncryptField(benchmark::State& state)
{
    const SecureKey key = SecureKey::random();
    for (auto _ : state)
        benchmark::DoNotOptimize(encryptText(key, Fio, Name));
}
BENCHMARK(BM_EncryptField);

// One key in guarded memory, made and wiped: what a key per examinee would cost without reuse.
void BM_GuardedKey(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SecureKey::random());
}
BENCHMARK(BM_GuardedKey);

void BM_DecryptField(benchmark::State& state)
{
    const SecureKey key = SecureKey::random();
    const QString stored = encryptText(key, Fio, Name);
    for (auto _ : state)
        benchmark::DoNotOptimize(decryptText(key, Fio, stored));
}
BENCHMARK(BM_DecryptField);

struct StoredRow {
    qint64 id;
    QString key, fio, age, sex, group;
};
struct Row {
    qint64 id;
    QString fio;
    qint64 age;
    QString sex, group;
};

FieldPlace place(const char* column, qint64 id)
{
    return {QStringLiteral("Dovrel"), QStringLiteral("USER"), QLatin1String(column), id};
}

// What the list reads from a protected database: per examinee its wrapped data key and four values. Made once:
// Google Benchmark runs a benchmark function more than once.
struct ProtectedRows {
    SecureKey databaseKey = SecureKey::random();
    QList<StoredRow> rows;
    ProtectedRows()
    {
        rows.reserve(100000);
        SecureKey dataKey;
        for (int i = 1; i <= 100000; ++i) {
            dataKey.randomize();
            rows.append({i, wrapExamineeKey(databaseKey, i, dataKey),
                         encryptText(dataKey, place("FIO", i), QStringLiteral("Иванова%1 Анна Петровна").arg(i)),
                         encryptNumber(dataKey, place("AGE", i), 18 + i % 60),
                         encryptText(dataKey, place("SEX", i), i % 2 ? QStringLiteral("Ж") : QStringLiteral("М")),
                         encryptText(dataKey, place("GROUP", i), QStringLiteral("Группа %1").arg(i % 20))});
        }
    }
};

void BM_Decrypt100000Examinees(benchmark::State& state)
{
    static const ProtectedRows source;
    const SecureKey& databaseKey = source.databaseKey;
    const QList<StoredRow>& stored = source.rows;
    SecureKey dataKey;
    for (auto _ : state) {
        QList<Row> rows;
        rows.reserve(stored.size());
        for (const StoredRow& s : stored) {
            unwrapExamineeKey(databaseKey, s.id, s.key, dataKey);
            rows.append({s.id, decryptText(dataKey, place("FIO", s.id), s.fio),
                         decryptNumber(dataKey, place("AGE", s.id), s.age),
                         decryptText(dataKey, place("SEX", s.id), s.sex),
                         decryptText(dataKey, place("GROUP", s.id), s.group)});
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * stored.size());
}
BENCHMARK(BM_Decrypt100000Examinees)->Unit(benchmark::kMillisecond);

} // namespace
