/*
 * Keeps an overriding program folder as a dynamic property of the QCoreApplication, so every
 * library in the process reads one value; all paths are built from it.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariant>

namespace dovrel {

namespace {
constexpr const char* kProperty = "dovrel.programFolder";
}

QString programFolder()
{
    // With no application object or no override, the executable's folder is used.
    if (auto* app = QCoreApplication::instance()) {
        const QString set = app->property(kProperty).toString();
        if (!set.isEmpty())
            return set;
    }
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder)
{
    if (auto* app = QCoreApplication::instance())
        app->setProperty(kProperty, folder.isEmpty() ? QVariant() : QVariant(QDir::cleanPath(folder)));
}

QString dbFolder()
{
    return programPath(QStringLiteral("DB"));
}

QString programPath(const QString& relative)
{
    return QDir(programFolder()).filePath(relative);
}

} // namespace dovrel
