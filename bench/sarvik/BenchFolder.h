/*
 * Makes a temporary program folder with DB/Sarvik and Templates subfolders, copies the built
 * Sarvik content database from DOVREL_DIST_DIR into it and sets it as the program folder until
 * destruction. Construction throws std::runtime_error when the copy fails, so the benchmarks never
 * run on an empty content folder.
 */
#pragma once
// A private program folder holding the built Sarvik content, for the benchmarks.
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace sarvik::bench {

class BenchFolder {
public:
    BenchFolder()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("DB/Sarvik"));
        QDir(dir_.path()).mkpath(QStringLiteral("Templates"));
        const QString dist = QStringLiteral(DOVREL_DIST_DIR);
        if (!QFile::copy(dist + QStringLiteral("/DB/Sarvik/content.db"), file(QStringLiteral("DB/Sarvik/content.db"))))
            throw std::runtime_error("build the content first: DB/Sarvik/content.db is missing in the program folder");
        dovrel::setProgramFolder(dir_.path());
    }
    // The program folder is cleared in the body, before the QTemporaryDir member is destroyed and
    // removes the directory.
    ~BenchFolder() { dovrel::setProgramFolder({}); }
    QString file(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }

private:
    QTemporaryDir dir_;
};

} // namespace sarvik::bench
