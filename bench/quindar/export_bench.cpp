// The all-examinees workbook of an examinee database of 10,000 tested examinees: reading them from the shell
// database, scoring each up to the primary stens, filling the sheet and writing the .xlsx file.
// Peak memory is the process's maximum resident set size (getrusage), reported as counters.
#include "BenchSupport.h"
#include "Data_Frm.h"
#include "Database.h"
#include "Excel_Unit.h"
#include "ProgramFolder.h"
#include "SampleAnswers.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quindar;

namespace {

constexpr int kExaminees = 10000;

// The shell database with one examinee database of kExaminees tested examinees, and their answers (every tenth
// examinee has raw scores only), written once for all benchmarks.
void makeExaminees()
{
    TQuindar_Data{}; // the module makes its answer table
    dovrel::Connection user(TQuindar_Data::moduleFolder() + QStringLiteral("/user.db"),
                            dovrel::Connection::Mode::ReadWrite);
    dovrel::WriteTransaction userTx(user);
    auto answers = user.prepare(QStringLiteral("INSERT INTO \"User\" VALUES (?, ?, ?, ?)"));
    dovrel::bench::fillShellDatabase(kExaminees, QStringLiteral("QUINDAR"));
    for (int i = 1; i <= kExaminees; ++i) {
        answers.reset();
        answers.bind(1, i);
        const bool rawOnly = i % 10 == 0;
        answers.bind(2, rawOnly ? std::string() : bench::sampleAnswers(i).toStdString());
        answers.bind(3, rawOnly ? std::string("10-6-12-9-14-10-13-8-11-12-9-10-8-11-12-10-6-5") : std::string());
        answers.bind(4, i % 2);
        answers.exec();
    }
    userTx.commit();
}

// The program folder of the benchmarks, made on first use.
const dovrel::bench::BenchFolder& folder()
{
    static const std::unique_ptr<dovrel::bench::BenchFolder> made = [] {
        auto f = std::make_unique<dovrel::bench::BenchFolder>(
            QStringList{QStringLiteral("DB/Quindar/content.db"), QStringLiteral("Templates/Quindar_DB.json")});
        makeExaminees();
        return f;
    }();
    return *made;
}

} // namespace

// Scoring alone: the rows of the sheet.
static void ScoreAllExaminees(benchmark::State& state)
{
    folder();
    for (auto _ : state) {
        TQuindar_Data data;
        dovrel::CellBlock rows;
        CollectDatabaseRows(data, 1, rows); // the sample norms fit every examinee
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(ScoreAllExaminees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole export: scoring, filling the sheet from the template, writing the file.
static void ExportAllExaminees(benchmark::State& state)
{
    const QString out = QDir(folder().path()).filePath(QStringLiteral("out.xlsx"));
    state.counters["peak_MiB_before"] = dovrel::bench::peakMiB();
    for (auto _ : state) {
        TQuindar_Data data;
        dovrel::CellBlock rows;
        CollectDatabaseRows(data, 1, rows); // the sample norms fit every examinee
        dovrel::ToExcel excel;
        excel.connect();
        excel.addWorkbook(dovrel::programPath(QStringLiteral("Templates/Quindar_DB.json")));
        FillDatabaseSheet(excel.worksheet(), QStringLiteral("База"), QDateTime::currentDateTime(), rows);
        excel.saveAs(out);
        excel.disconnect();
    }
    state.counters["peak_MiB"] = dovrel::bench::peakMiB();
    state.counters["xlsx_KiB"] = QFileInfo(out).size() / 1024.0;
}
BENCHMARK(ExportAllExaminees)->Unit(benchmark::kMillisecond)->Iterations(3);
