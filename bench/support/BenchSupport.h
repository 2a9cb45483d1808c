#pragma once
// What every benchmark program shares: its main (Google Benchmark inside a QCoreApplication, which the data layers
// need for the program folder and the clock), the peak-memory reading, a private program folder and a shell
// database of many examinees.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dovrel::bench {

// The process's high-water mark of resident memory, in MiB.
double peakMiB();

// A private program folder with the module folders DB/Quindar, DB/Colvane and DB/Sarvik and the given files of
// the built program folder (e.g. "DB/Quindar/content.db", "Templates/Quindar_DB.json"); programFolder() points at
// it while it lives. Throws when a file is missing (build the program first).
class BenchFolder {
public:
    explicit BenchFolder(const QStringList& fromDist = {});
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// The shell database of the program folder: one examinee database "Поликлиника" (ID_DB 1) holding `count`
// examinees (ID_USER 1..count, both sexes, ages 18..77), each with a date in the module column `dateColumn`.
void fillShellDatabase(int count, const QString& dateColumn);

} // namespace dovrel::bench
