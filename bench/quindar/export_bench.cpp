// The all-examinees workbook of an examinee database of 10,000 tested examinees: reading them from the shell
// database, scoring each up to the primary stens, filling the sheet and writing the .xlsx file.
// Peak memory is the process's maximum resident set size (getrusage), reported as counters.
#include "BenchFolder.h"
#include "Data_Frm.h"
#include "Excel_Unit.h"

#include "Database.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>


#include <memory>

using namespace quindar;

namespace {

constexpr int kExaminees = 10000;

// The shell database with one examinee database of kExaminees tested examinees, and their answers (every tenth
// examinee has raw scores only), written once for all benchmarks.
void makeExaminees()
{
    { TQuindar_Data made; } // the module makes its answer table
    dovrel::Connection user(TQuindar_Data::ModuleFolder() + QStringLiteral("/user.db"),
                            dovrel::Connection::Mode::ReadWrite);
    dovrel::WriteTransaction userTx(user);
    auto answers = user.prepare(QStringLiteral("INSERT INTO \"User\" VALUES (?, ?, ?, ?)"));
    dovrel::Connection shell(dovrel::dbFolder() + QStringLiteral("/Dovrel.db"), dovrel::Connection::Mode::Create);
    shell.exec(QStringLiteral(
        "CREATE TABLE \"USER\" (ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, FIO TEXT, "
        "AGE INTEGER, SEX TEXT, \"GROUP\" TEXT, QUINDAR DATE, COLVANE DATE, SARVIK DATE)"));
    dovrel::WriteTransaction tx(shell);
    auto insert = shell.prepare(QStringLiteral(
        "INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\", QUINDAR) VALUES (1, ?, ?, ?, ?, '2024-03-05')"));
    for (int i = 1; i <= kExaminees; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("Тестируемый Номер %1").arg(i).toStdString());
        insert.bind(2, 16 + i % 60);
        insert.bind(3, i % 2 ? "М" : "Ж");
        insert.bind(4, QStringLiteral("Группа %1").arg(i % 20).toStdString());
        insert.exec();
        answers.reset();
        answers.bind(1, i);
        const bool rawOnly = i % 10 == 0;
        answers.bind(2, rawOnly ? std::string() : bench::sampleAnswers(i).toStdString());
        answers.bind(3, rawOnly ? std::string("10-6-12-9-14-10-13-8-11-12-9-10-8-11-12-10-6-5") : std::string());
        answers.bind(4, i % 2);
        answers.exec();
    }
    tx.commit();
    userTx.commit();
}

// The program folder of the benchmarks, made on first use.
const bench::BenchFolder& folder()
{
    static const std::unique_ptr<bench::BenchFolder> made = [] {
        auto f = std::make_unique<bench::BenchFolder>();
        QDir(f->path()).mkpath(QStringLiteral("Templates"));
        QFile::copy(QStringLiteral(DOVREL_DIST_DIR "/Templates/Quindar_DB.json"),
                    QDir(f->path()).filePath(QStringLiteral("Templates/Quindar_DB.json")));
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
        QString message;
        if (!CollectDatabaseRows(data, 1, rows, message))
            state.SkipWithError(message.toStdString().c_str());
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
        QString message;
        if (!CollectDatabaseRows(data, 1, rows, message))
            state.SkipWithError(message.toStdString().c_str());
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

