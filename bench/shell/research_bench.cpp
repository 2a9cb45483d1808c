// The research export as the user runs it from the export menu, for an examinee database of 10,000 examinees who
// took all three tests: the three module libraries loaded one after another, each scoring its results and handing
// them over, then the five files written. Peak memory is the process's maximum resident set size.
#include "BenchSupport.h"
#include "DataMod.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "ResearchData.h"
#include "ResearchExport.h"

#include <QApplication>
#include <QSettings>

#include <benchmark/benchmark.h>

using namespace dovrel;
using namespace dovrel::bench;

namespace {

constexpr int kExaminees = 10000;

// Every examinee has typed raw scores in the 16-factor test, a ranking in the colour test and typed raw scores in
// the inventory, each dated; the answer tables as the modules make them.
void storeModuleResults()
{
    QString sarvikColumns, sarvikScores;
    for (const char* n : {"L", "F", "K", "Hs", "D", "Hy", "Pd", "Mf", "Pa", "Pt", "Sc", "Ma", "Si"}) {
        sarvikColumns += QStringLiteral(", %1 INTEGER").arg(QLatin1String(n));
        sarvikScores += QStringLiteral(", %1").arg(5 + sarvikScores.size() % 23);
    }
    struct Table {
        QString file;
        QString create;
        QString insert;
    };
    const Table tables[] = {
        {"DB/Quindar/user.db",
         "CREATE TABLE \"User\" (User_ID INTEGER PRIMARY KEY, Blank_Data TEXT, Balls_Data TEXT, TypeForm INTEGER)",
         "INSERT INTO \"User\" VALUES (?, '', '10-6-12-9-14-10-13-8-11-12-9-10-8-11-12-10-6-5', NULL)"},
        {"DB/Colvane/user.db",
         "CREATE TABLE \"User\" (User_ID INTEGER PRIMARY KEY, FirstRow VARCHAR(50), SecondRow VARCHAR(50))",
         "INSERT INTO \"User\" VALUES (?, '3/4/2/5/1/6/0/7', '4/3/2/5/1/0/6/7')"},
        {"DB/Sarvik/user.db",
         "CREATE TABLE \"user\" (ManID INTEGER PRIMARY KEY, Answer TEXT NOT NULL DEFAULT '', "
         "NotEnd INTEGER NOT NULL DEFAULT 0" +
             sarvikColumns + ")",
         "INSERT INTO \"user\" VALUES (?, '', 1" + sarvikScores + ")"},
    };
    for (const Table& t : tables) {
        Connection db(programPath(t.file), Connection::Mode::Create);
        WriteTransaction tx(db);
        db.exec(t.create);
        db.setUserVersion(1);
        auto insert = db.prepare(t.insert);
        for (int id = 1; id <= kExaminees; ++id) {
            insert.bind(1, id);
            insert.exec();
            insert.reset();
        }
        tx.commit();
    }
    Connection shell(dbFolder() + QStringLiteral("/Dovrel.db"), Connection::Mode::ReadWrite);
    shell.exec(QStringLiteral("UPDATE \"USER\" SET COLVANE = QUINDAR, SARVIK = QUINDAR"));
}

void ResearchExportThroughModules(benchmark::State& state)
{
    BenchFolder folder({QStringLiteral("Quindar.so"), QStringLiteral("Colvane.so"), QStringLiteral("Sarvik.so"),
                        QStringLiteral("Dovrel_Mod.ini"), QStringLiteral("DB/Quindar/content.db"),
                        QStringLiteral("DB/Colvane/content.db"), QStringLiteral("DB/Sarvik/content.db")});
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder.file(QStringLiteral("system")));
    fillShellDatabase(kExaminees, QStringLiteral("QUINDAR"));
    TDovrel_DataModule dm; // adds the module columns
    storeModuleResults();
    dm.openDatabase(1);
    dm.ReopenUserQuery();
    research::ExportOptions options;
    options.folder = folder.path();
    const double before = peakMiB();
    std::size_t results = 0;
    for (auto _ : state) {
        const std::optional<research::Dataset> data = CollectResearchData(dm, {});
        if (!data || data->tests.size() != 3) {
            state.SkipWithError("the modules handed over nothing");
            break;
        }
        results = 0;
        for (const research::TestResults& t : data->tests)
            results += t.results.size();
        research::writeResearchExport(*data, options);
    }
    state.counters["examinees"] = kExaminees;
    state.counters["results"] = double(results);
    state.counters["peak_MiB_before"] = before;
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(ResearchExportThroughModules)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The modules run on the shell's widget application, as in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
