#include "ProgramFolder.h"

#include "DataBackup.h"
#include "ManParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace dovrel {

namespace {

constexpr const char* kProperty = ProgramFolderProperty;

// The data folder an administrator set for all users of this machine; empty when none (or not an absolute path).
QString sharedDataFolder()
{
    const QSettings system(QSettings::SystemScope, QStringLiteral("Veltara"), QStringLiteral("Dovrel"));
    const QString folder = system.value(QStringLiteral("DataFolder")).toString().trimmed();
    return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : QString();
}

// The user's own data folder: $XDG_DATA_HOME/Dovrel, by default ~/.local/share/Dovrel.
QString usersDataFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Dovrel"));
}

} // namespace

QString programFolder()
{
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

QString programPath(const QString& relative)
{
    return QDir(programFolder()).filePath(relative);
}

bool isInstalled()
{
    return QFileInfo::exists(programPath(QLatin1String(kInstalledMarker)));
}

QString installedDataFolder()
{
    const QString shared = sharedDataFolder();
    return shared.isEmpty() ? usersDataFolder() : shared;
}

QString dataFolder()
{
    return isInstalled() ? installedDataFolder() : programFolder();
}

QString dataPath(const QString& relative)
{
    return QDir(dataFolder()).filePath(relative);
}

QString dbFolder()
{
    return dataPath(QStringLiteral("DB"));
}

QString userDatabasePath(const QString& module)
{
    return dbFolder() + QLatin1Char('/') + module + QStringLiteral("/user.db");
}

QString contentDatabasePath(const QString& module)
{
    return programPath(QStringLiteral("DB/") + module + QStringLiteral("/content.db"));
}

bool prepareDataFolder()
{
    if (!isInstalled())
        return true;
    const QString data = dataFolder();
    // Examinees' results are nobody else's business: a folder of the user's own is readable by the user alone. A
    // shared folder keeps the rights its administrator gave it.
    if (!QFileInfo::exists(data) && data == usersDataFolder()) {
        const QFileInfo info(data);
        if (!QDir().mkpath(info.path()) || !QDir().mkdir(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    const QDir db(dbFolder());
    if (!db.mkpath(QStringLiteral(".")))
        return false;
    QStringList databases{db.filePath(QStringLiteral("Dovrel.db"))};
    const QDir shipped(programPath(QStringLiteral("DB")));
    for (const QString& module : shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!db.mkpath(module))
            return false;
        databases << userDatabasePath(module);
    }
    // The database files are made here, empty, rather than by the database engine, which makes them writable by
    // their owner alone whatever the folder allows: in a folder several users share, its default access rules then
    // decide who may write them.
    for (const QString& path : databases) {
        QFile file(path);
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace dovrel
