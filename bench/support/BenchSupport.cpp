/*
 * Gives benchmark programs a private program folder and a filled shell database. A BenchFolder
 * makes a temporary folder with three module folders, copies the listed files of the built program
 * into it and points programFolder() at it until it is destroyed. fillShellDatabase builds the
 * shell database under dbFolder(), which follows programFolder(), so it is called while a
 * BenchFolder lives. All examinees are inserted through one prepared statement inside a single
 * write transaction.
 */
#include "BenchSupport.h"

#include "Database.h"
#include "ProgramFolder.h"
#include "ShellFixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <stdexcept>

namespace dovrel::bench {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

BenchFolder::BenchFolder(const QStringList& fromDist)
{
    for (const char* module : {"DB/Quindar", "DB/Colvane", "DB/Sarvik"})
        QDir(dir_.path()).mkpath(QString::fromLatin1(module));
    for (const QString& relative : fromDist) {
        // Parent folders of nested entries such as "DB/Quindar/content.db" are made first, since
        // QFile::copy does not create them.
        QDir().mkpath(QFileInfo(file(relative)).path());
        // QFile::copy also fails when the target already exists, so a file listed twice throws as
        // well.
        if (!QFile::copy(QStringLiteral(DOVREL_DIST_DIR "/") + relative, file(relative)))
            throw std::runtime_error("build the program first: " + relative.toStdString() + " is missing");
    }
    // Set only after every copy succeeded, so a throw from the constructor leaves programFolder()
    // as it was.
    setProgramFolder(dir_.path());
}

BenchFolder::~BenchFolder()
{
    // An empty text sends programFolder() back to the application's folder.
    setProgramFolder({});
}

QString BenchFolder::file(const QString& relative) const
{
    return QDir(dir_.path()).filePath(relative);
}

void fillShellDatabase(int count, const QString& dateColumn)
{
    test::createShellDatabase();
    test::addExamineeDatabase(QStringLiteral("Поликлиника"));
    Connection db(dbFolder() + QStringLiteral("/Dovrel.db"), Connection::Mode::ReadWrite);
    WriteTransaction tx(db);
    // Only the date column is spliced into the SQL text, quoted as an identifier; ID_DBUSER is
    // fixed at 1, the examinee database added above.
    auto insert = db.prepare(QStringLiteral("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\", %1) "
                                            "VALUES (1, ?, ?, ?, ?, ?)")
                                 .arg(quoteIdentifier(dateColumn)));
    for (int i = 1; i <= count; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("Испытуемый %1 Петрович").arg(i).toStdString());
        // Ages cycle through 18..77: i = 1 gives 19, i = 59 gives 77, i = 60 gives 18.
        insert.bind(2, 18 + i % 60);
        insert.bind(3, i % 2 ? "М" : "Ж");
        insert.bind(4, QStringLiteral("Группа %1").arg(i % 25).toStdString());
        // Dates repeat every 1500 examinees: i = 1500 gives the first day again.
        insert.bind(5, QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate).toStdString());
        insert.exec();
    }
    tx.commit();
}

} // namespace dovrel::bench
