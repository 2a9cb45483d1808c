// The all-examinees workbook of a database of 10,000 examinees who took the colour test (four in five with stored
// rows): reading the shell database, scoring every examinee's two levels, filling the sheet from its model row and
// writing the .xlsx file. This is the work the export's progress dialog covers.
#include "BenchSupport.h"
#include "Data_Frm.h"
#include "Database.h"
#include "Excel_Unit.h"
#include "ProgramFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace dovrel;
using namespace dovrel::bench;
using namespace dovrel::colvane;

namespace {

constexpr int kExaminees = 10000;

// The shell database of kExaminees examinees, four in five of them with stored rankings.
void makeExaminees()
{
    fillShellDatabase(kExaminees, QStringLiteral("COLVANE"));
    TColvane_Data data;
    ColorRow row{3, 4, 2, 5, 1, 6, 0, 7};
    for (int i = 1; i <= kExaminees; ++i) {
        std::next_permutation(row.begin(), row.end());
        if (i % 5 != 0)
            data.storeAnswers(i, WriteColorRow(row),
                              WriteColorRow({row[7], row[6], row[5], row[4], row[3], row[2], row[1], row[0]}));
    }
}

void AllExaminees(benchmark::State& state)
{
    BenchFolder folder({QStringLiteral("Templates/Colvane_DB.json")});
    makeExaminees();
    const double before = peakMiB();
    for (auto _ : state) {
        TColvane_Data data;
        const CellBlock block = ExamineesBlock(data, data.testedExaminees(1));
        ToExcel excel;
        excel.connect();
        excel.addWorkbook(programPath(QStringLiteral("Templates/Colvane_DB.json")));
        FillExamineesSheet(excel.worksheet(), block, QStringLiteral("Поликлиника"));
        excel.saveAs(folder.file(QStringLiteral("list.xlsx")));
        excel.disconnect();
    }
    state.counters["examinees"] = kExaminees;
    state.counters["peak_MiB_before"] = before;
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(AllExaminees)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
