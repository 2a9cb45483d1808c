// The research export of an examinee database of 10,000 examinees, every one with the 16-factor test, two in
// three with the colour test, one in two with the inventory (38 + 4 + 26 variables): all five files, and the wide
// table alone. Then the byte form in which the three modules hand their results to the shell, and one report's PDF.
#include "BenchSupport.h"
#include "ReportPdf.h"
#include "ResearchExport.h"
#include "Samples.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dovrel;
using namespace dovrel::bench;

namespace {

constexpr int kExaminees = 10000;

void ResearchExport(benchmark::State& state, std::vector<research::ExportFile> files)
{
    const research::Dataset data = sample::dataset(kExaminees);
    QTemporaryDir dir;
    research::ExportOptions options;
    options.folder = dir.path();
    options.files = std::move(files);
    const double before = peakMiB();
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QString& path : research::writeResearchExport(data, options))
            bytes += QFileInfo(path).size();
    }
    state.counters["examinees"] = kExaminees;
    state.counters["MiB_written"] = bytes / 1048576.0;
    state.counters["peak_MiB_before"] = before;
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK_CAPTURE(ResearchExport, AllFiles,
                  {research::ExportFile::Wide, research::ExportFile::Long, research::ExportFile::Codebook,
                   research::ExportFile::Spss, research::ExportFile::R})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ResearchExport, WideOnly, {research::ExportFile::Wide})->Unit(benchmark::kMillisecond)->Iterations(3);

// What crossing the plug-in boundary costs: each module encodes its results, the shell decodes them.
void ModuleBytes(benchmark::State& state)
{
    const research::Dataset data = sample::dataset(kExaminees);
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const research::TestResults& t : data.tests) {
            const QByteArray encoded = research::encodeTestResults(t);
            bytes += encoded.size();
            benchmark::DoNotOptimize(research::decodeTestResults(encoded));
        }
    }
    state.counters["MiB"] = bytes / 1048576.0;
}
BENCHMARK(ModuleBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReportPdf(benchmark::State& state)
{
    const report::Report report = sample::colvaneReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(report::reportPdf(report));
}
BENCHMARK(ReportPdf)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
