// The list of all examinees of a database of 10,000 examinees (four in five with a stored result): reading the
// shell database, converting every examinee's T-scores, formatting the sheet and writing the .xlsx file.
// Peak memory is the process's high-water mark (ru_maxrss) after the run, beside the mark before it.
#include "BenchFolder.h"
#include "Data_Frm.h"
#include "Database.h"
#include "Export_Unit.h"

#include <QCoreApplication>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>


using namespace sarvik;

namespace {

constexpr int kExaminees = 10000;

// The shell's tables as the shell creates them, with the examinees of database 1.
void fillShellDatabase(const bench::BenchFolder& folder)
{
    dovrel::Connection db(folder.file(QStringLiteral("DB/Dovrel.db")), dovrel::Connection::Mode::Create);
    db.exec(QStringLiteral("CREATE TABLE \"DB\" (ID_DB INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT)"));
    db.exec(QStringLiteral("CREATE TABLE \"USER\" (ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, "
                           "FIO TEXT, AGE INTEGER, SEX TEXT, \"GROUP\" TEXT, QUINDAR DATE, COLVANE DATE, SARVIK DATE)"));
    db.exec(QStringLiteral("INSERT INTO \"DB\" (NAME, PASSWORD) VALUES ('Поликлиника', '')"));
    dovrel::WriteTransaction tx(db);
    auto insert = db.prepare(QStringLiteral("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\", QUINDAR) "
                                            "VALUES (1, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kExaminees; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("Испытуемый %1 Петрович").arg(i).toStdString());
        insert.bind(2, 18 + i % 60);
        insert.bind(3, i % 2 ? "М" : "Ж");
        insert.bind(4, QStringLiteral("Группа %1").arg(i % 25).toStdString());
        insert.bind(5, QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate).toStdString());
        insert.exec();
    }
    tx.commit();
}

void AllExaminees(benchmark::State& state)
{
    bench::BenchFolder folder;
    fillShellDatabase(folder);
    {
        TSarvik_Data data;
        for (int i = 1; i <= kExaminees; ++i)
            if (i % 5 != 0) {
                Scores raw;
                for (int j = 0; j < ScaleCount; ++j)
                    raw[j] = (i + 3 * j) % 40;
                data.SaveTypedScores(i, raw);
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

