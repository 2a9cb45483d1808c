/*
 * Gives the Quindar benchmarks a temporary program folder holding a copy of the built content
 * database, made the program folder for the object's lifetime, and builds seeded answer strings of
 * ItemCount digits.
 */
#include "BenchFolder.h"

#include "Calc_Unit.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace quindar::bench {

BenchFolder::BenchFolder()
{
    QDir(dir_.path()).mkpath(QStringLiteral("DB/Quindar"));
    if (!QFile::copy(QStringLiteral(DOVREL_DIST_DIR "/DB/Quindar/content.db"), dir_.filePath("DB/Quindar/content.db")))
        throw std::runtime_error("build the content first: " DOVREL_DIST_DIR "/DB/Quindar/content.db");
    dovrel::setProgramFolder(dir_.path());
}

BenchFolder::~BenchFolder()
{
    dovrel::setProgramFolder({});
}

QString sampleAnswers(int seed)
{
    QString s;
    s.reserve(ItemCount);
    // Each answer digit is '1' plus bits 16 and up of the next LCG state, modulo 3; the seed is
    // first spread by a multiplicative hash, so neighbouring seeds give unrelated strings.
    unsigned x = 2654435761u * static_cast<unsigned>(seed + 1);
    for (int i = 0; i < ItemCount; ++i) {
        x = x * 1103515245u + 12345u;
        s += QChar(u'1' + (x >> 16) % 3);
    }
    return s;
}

} // namespace quindar::bench
