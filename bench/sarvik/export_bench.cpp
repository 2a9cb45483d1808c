// The list of all examinees of a database of 10,000 examinees (four in five with a stored result): reading the
// shell database, converting every examinee's T-scores, formatting the sheet and writing the .xlsx file.
// Peak memory is the process's high-water mark (ru_maxrss) after the run, beside the mark before it.
#include "BenchSupport.h"
#include "Data_Frm.h"
#include "Database.h"
#include "Export_Unit.h"

#include <benchmark/benchmark.h>

using namespace sarvik;

namespace {

constexpr int kExaminees = 10000;

void AllExaminees(benchmark::State& state)
{
    dovrel::bench::BenchFolder folder({QStringLiteral("DB/Sarvik/content.db")});
    dovrel::bench::fillShellDatabase(kExaminees, QStringLiteral("QUINDAR"));
    {
        TSarvik_Data data;
        for (int i = 1; i <= kExaminees; ++i)
            if (i % 5 != 0) {
                Scores raw;
                for (int j = 0; j < ScaleCount; ++j)
                    raw[j] = (i + 3 * j) % 40;
                data.storeTypedScores(i, raw);
            }
    }
    const double before = dovrel::bench::peakMiB();
    for (auto _ : state) {
        TSarvik_Data data;
        dovrel::ToExcel excel;
        excel.connect();
        BuildAllExaminees(excel, data, 1, QStringLiteral("Поликлиника"));
        excel.saveAs(folder.file(QStringLiteral("list.xlsx")));
        excel.disconnect();
    }
    state.counters["examinees"] = kExaminees;
    state.counters["peak_MiB_before"] = before;
    state.counters["peak_MiB"] = dovrel::bench::peakMiB();
}
BENCHMARK(AllExaminees)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
