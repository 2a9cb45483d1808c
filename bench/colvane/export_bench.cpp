// The all-examinees workbook of a database of 10,000 examinees who took the colour test (four in five with stored
// rows): reading the shell database, scoring every examinee's two levels, filling the sheet from its model row and
// writing the .xlsx file. This is the work the export's progress dialog covers.
#include "Data_Frm.h"
#include "Database.h"
#include "Excel_Unit.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <stdexcept>

using namespace dovrel;
using namespace dovrel::colvane;

namespace {

constexpr int kExaminees = 10000;

// A private program folder with the module folder, the template and a shell database of kExaminees examinees.
class BenchFolder {
public:
    BenchFolder()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("DB/Colvane"));
        QDir(dir_.path()).mkpath(QStringLiteral("Templates"));
        if (!QFile::copy(QStringLiteral(DOVREL_DIST_DIR "/Templates/Colvane_DB.json"),
                         file(QStringLiteral("Templates/Colvane_DB.json"))))
            throw std::runtime_error("build the templates first: Templates/Colvane_DB.json is missing");
        setProgramFolder(dir_.path());
        fillShellDatabase();
    }
    ~BenchFolder() { setProgramFolder({}); }
    QString file(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }

private:
    void fillShellDatabase()
    {
        Connection db(file(QStringLiteral("DB/Dovrel.db")), Connection::Mode::Create);
        db.exec(QStringLiteral("CREATE TABLE \"DB\" (ID_DB INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT)"));
        db.exec(QStringLiteral("CREATE TABLE \"USER\" (ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, "
                               "FIO TEXT, AGE INTEGER, SEX TEXT, \"GROUP\" TEXT, QUINDAR DATE, COLVANE DATE, "
                               "SARVIK DATE)"));
        db.exec(QStringLiteral("INSERT INTO \"DB\" (NAME, PASSWORD) VALUES ('Поликлиника', '')"));
        WriteTransaction tx(db);
        auto insert = db.prepare(QStringLiteral("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\", COLVANE) "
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

        TColvane_Data data;
        ColorRow row{3, 4, 2, 5, 1, 6, 0, 7};
        for (int i = 1; i <= kExaminees; ++i) {
            std::next_permutation(row.begin(), row.end());
            if (i % 5 != 0)
                data.storeRows(i, WriteColorRow(row), WriteColorRow({row[7], row[6], row[5], row[4], row[3], row[2],
                                                                     row[1], row[0]}));
        }
    }

    QTemporaryDir dir_;
};

void AllExaminees(benchmark::State& state)
{
    BenchFolder folder;
    const double before = dovrel::bench::peakMiB();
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
    state.counters["peak_MiB"] = dovrel::bench::peakMiB();
}
BENCHMARK(AllExaminees)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

