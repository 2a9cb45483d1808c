// Scoring one examinee from an open module database: find the stored row, decode the answers, add the key points,
// find the norm group, the 16 primary stens and the 4 second-order stens.
#include "BenchSupport.h"
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Errors.h"
#include "SampleAnswers.h"

#include <benchmark/benchmark.h>

using namespace quindar;

static void ScoreOneExaminee(benchmark::State& state)
{
    dovrel::bench::BenchFolder folder({QStringLiteral("DB/Quindar/content.db")});
    TQuindar_Data data;
    data.storeAnswers(1, bench::sampleAnswers(1), 0);
    ExamineeScores scores;
    try {
        for (auto _ : state) {
            const auto row = data.findUser(1);
            ScoreExaminee(data, *row, QStringLiteral("М"), 35, true, scores);
            benchmark::DoNotOptimize(scores);
        }
    } catch (const dovrel::ScoringError& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(ScoreOneExaminee)->Unit(benchmark::kMicrosecond);
