// Scoring one examinee of the full inventory (566 items): ScoreAnswers counts in memory and writes the 13 raw scores
// in one transaction, then ConvertToTScores; beside it the count that posted one point at a time (an update of the
// examinee's row, committed on its own, for every matching key), as the scoring was first described.
#include "BenchSupport.h"
#include "Calc_Unit.h"
#include "Data_Frm.h"

#include <benchmark/benchmark.h>

using namespace sarvik;

namespace {

constexpr int kExaminee = 1;

QString answers(int n)
{
    QString a;
    for (int i = 0; i < n; ++i)
        a += (i * 7) % 5 < 2 ? QLatin1Char('-') : QLatin1Char('+');
    return a;
}

void ScoreAndConvert(benchmark::State& state)
{
    dovrel::bench::BenchFolder folder({QStringLiteral("DB/Sarvik/content.db")});
    TSarvik_Data data;
    data.ExamineeSex = QStringLiteral("М");
    data.storeAnswers(kExaminee, answers(data.itemCount()), true);
    for (auto _ : state) {
        ScoreAnswers(data, kExaminee); // one answer per item: never refused
        benchmark::DoNotOptimize(ConvertToTScores(data, kExaminee, data.ExamineeSex));
    }
    state.counters["items"] = data.itemCount();
}
BENCHMARK(ScoreAndConvert)->Unit(benchmark::kMillisecond);

// The first description: reset and post, then for every item and key column with a match: edit, add 1, post.
void PointByPoint(benchmark::State& state)
{
    dovrel::bench::BenchFolder folder({QStringLiteral("DB/Sarvik/content.db")});
    TSarvik_Data data;
    data.ExamineeSex = QStringLiteral("М");
    const QString given = answers(data.itemCount());
    data.storeAnswers(kExaminee, given, true);
    const std::vector<KeyColumn>& keys = data.keys();
    dovrel::Connection db(folder.file(QStringLiteral("DB/Sarvik/user.db")), dovrel::Connection::Mode::ReadWrite);
    int points = 0;
    for (auto _ : state) {
        QString reset;
        for (const char* n : ScaleNames)
            reset += (reset.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(n) + QStringLiteral(" = 0");
        auto zero = db.prepare(QStringLiteral("UPDATE \"user\" SET %1 WHERE ManID = ?").arg(reset));
        zero.bind(1, kExaminee);
        zero.exec();
        points = 0;
        for (int i = 0; i < given.size(); ++i)
            for (const KeyColumn& key : keys) {
                if (key.perItem[i] != given[i])
                    continue;
                const char* target = key.target >= 0                     ? ScaleNames[key.target]
                                     : key.target == KeyColumn::MfForMen ? "Mf"
                                                                         : nullptr;
                if (!target)
                    continue;
                auto post = db.prepare(
                    QStringLiteral("UPDATE \"user\" SET %1 = %1 + 1 WHERE ManID = ?").arg(QLatin1String(target)));
                post.bind(1, kExaminee);
                post.exec();
                ++points;
            }
        benchmark::DoNotOptimize(ConvertToTScores(data, kExaminee, data.ExamineeSex));
    }
    state.counters["posts"] = points;
}
BENCHMARK(PointByPoint)->Unit(benchmark::kMillisecond);

} // namespace
