/*
 * Writes and restores backups of a data folder. write lists the files, copies them into a hidden
 * private folder, writes the description and renames the folder; read checks a description and its
 * files before anything uses them; replaced and restore put the files back. Databases always
 * travel in one copyDatabases batch, Dovrel.ini by a plain copy or replaceFile. PartialFolder
 * removes an unfinished backup when write throws.
 */
#include "DataBackup.h"

#include "Clock.h"
#include "DatabaseCopy.h"
#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <utility>
#include <vector>

namespace dovrel {

namespace {

const QString kShellDatabase = QStringLiteral("DB/Dovrel.db");
const QString kSettings = QStringLiteral("Dovrel.ini");

bool isDatabase(const QString& relative)
{
    // The extension alone decides between copyDatabases and a plain file copy.
    return relative.endsWith(QLatin1String(".db"));
}

// The names a backup may hold. A description is a file anyone could have written: a name outside these (an
// absolute path, "..") would make a restore write outside the data folder.
bool isBackupFile(const QString& relative)
{
    // A module folder name starts with a letter or underscore and holds only letters, digits and
    // underscores: "DB/Quindar/user.db" passes, "DB/../user.db" does not.
    static const QRegularExpression module(QStringLiteral("^DB/[A-Za-z_][A-Za-z0-9_]*/user\\.db$"));
    return relative == kShellDatabase || relative == kSettings || module.match(relative).hasMatch();
}

// Whether a file holds anything: the empty databases an installed program makes on its first start do not.
bool holdsData(const QString& path)
{
    const QFileInfo info(path);
    // Missing files, folders and zero-byte files all count as holding nothing.
    return info.isFile() && info.size() > 0;
}

// A folder made for the owner alone.
bool makePrivateFolder(const QString& path)
{
    // Fails when the folder already exists, which is why write clears a stale partial folder
    // first.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A backup being written: its folder under a hidden name, removed unless it was completed.
class PartialFolder {
public:
    explicit PartialFolder(QString path)
        : path_(std::move(path))
    {}
    ~PartialFolder()
    {
        // Removes any database copies already made along with the folder.
        if (!done_)
            QDir(path_).removeRecursively();
    }
    PartialFolder(const PartialFolder&) = delete;
    PartialFolder& operator=(const PartialFolder&) = delete;
    void complete() { done_ = true; }

private:
    QString path_;
    bool done_ = false;
};

} // namespace

DataBackup::DataBackup(QString dataFolder)
    : dataFolder_(QDir::cleanPath(std::move(dataFolder)))
{}

QString DataBackup::path(const QString& relative) const
{
    return dataFolder_ + QLatin1Char('/') + relative;
}

QStringList DataBackup::moduleDatabases() const
{
    QStringList out;
    const QDir db(path(QStringLiteral("DB")));
    for (const QString& module : db.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString relative = QStringLiteral("DB/%1/user.db").arg(module);
        // The same name check as read(), so write never lists a file read() would refuse; folders
        // without a user.db are skipped.
        if (isBackupFile(relative) && QFileInfo(path(relative)).isFile())
            out << relative;
    }
    return out;
}

QStringList DataBackup::files() const
{
    QStringList out;
    if (QFileInfo(path(kShellDatabase)).isFile())
        out << kShellDatabase;
    out << moduleDatabases();
    if (QFileInfo(path(kSettings)).isFile())
        out << kSettings;
    return out;
}

QString DataBackup::folderName(const QDateTime& moment)
{
    // Minutes only: two backups in the same minute share a name, which write resolves with
    // suffixes.
    return QStringLiteral("Dovrel-backup-") + moment.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
}

QString DataBackup::write(const QString& parent, const QString& version) const
{
    const QStringList copied = files();
    // read() refuses a backup without the shell database, so none is written.
    if (!copied.contains(kShellDatabase))
        throw BackupError(
            QStringLiteral("В папке данных \"%1\" нет базы данных DB/Dovrel.db: копировать нечего.").arg(dataFolder_));
    if (!QFileInfo(parent).isDir())
        throw BackupError(QStringLiteral("Папки \"%1\" нет.").arg(QDir::toNativeSeparators(parent)));

    const QDateTime taken = now();
    const QDir into(parent);
    QString name = folderName(taken);
    // Suffixes start at 2: "name", then "name-2", "name-3", all with the same timestamp.
    for (int n = 2; into.exists(name); ++n)
        name = folderName(taken) + QStringLiteral("-%1").arg(n);
    const QString finished = into.filePath(name);
    // The leading dot hides the folder on Unix, and ".part" keeps it apart from any finished name.
    const QString partial = into.filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
    QDir(partial).removeRecursively(); // left by a backup that was killed
    if (!makePrivateFolder(partial))
        throw BackupError(QStringLiteral("Не удалось создать папку в \"%1\": нет прав на запись?")
                              .arg(QDir::toNativeSeparators(parent)));
    // From here on a throw removes the partial folder.
    PartialFolder guard(partial);

    std::vector<std::pair<QString, QString>> databases;
    for (const QString& relative : copied) {
        const QString target = partial + QLatin1Char('/') + relative;
        if (!QDir().mkpath(QFileInfo(target).path()))
            throw BackupError(QStringLiteral("Не удалось создать папку \"%1\".").arg(QFileInfo(target).path()));
        // Databases are gathered and copied in one call after the loop, so all are taken as of one
        // moment; only Dovrel.ini is copied at once.
        if (isDatabase(relative))
            databases.emplace_back(path(relative), target);
        else if (!QFile::copy(path(relative), target))
            throw BackupError(QStringLiteral("Не удалось скопировать файл \"%1\".").arg(path(relative)));
    }
    copyDatabases(databases);

    QSettings description(partial + QLatin1Char('/') + QLatin1String(kBackupDescription), QSettings::IniFormat);
    description.beginGroup(QStringLiteral("Backup"));
    description.setValue(QStringLiteral("Taken"), taken.toString(Qt::ISODate));
    description.setValue(QStringLiteral("Version"), version);
    description.setValue(QStringLiteral("DataFolder"), dataFolder_);
    description.setValue(QStringLiteral("Files"), copied);
    description.endGroup();
    // sync writes the file now, so status() reports the write and not only the in-memory settings.
    description.sync();
    if (description.status() != QSettings::NoError)
        throw BackupError(QStringLiteral("Не удалось записать описание резервной копии в \"%1\".").arg(partial));

    // Only this rename shows the backup under its final name.
    if (!QDir().rename(partial, finished))
        throw BackupError(QStringLiteral("Не удалось переименовать папку \"%1\" в \"%2\".").arg(partial, finished));
    guard.complete();
    return finished;
}

BackupContents DataBackup::read(const QString& backupFolder)
{
    const QString descriptionPath = QDir(backupFolder).filePath(QLatin1String(kBackupDescription));
    if (!QFileInfo(descriptionPath).isFile())
        throw BackupError(QStringLiteral("Папка \"%1\" не резервная копия Dovrel: в ней нет файла %2.")
                              .arg(QDir::toNativeSeparators(backupFolder), QLatin1String(kBackupDescription)));
    QSettings description(descriptionPath, QSettings::IniFormat);
    description.beginGroup(QStringLiteral("Backup"));
    BackupContents contents;
    contents.taken = QDateTime::fromString(description.value(QStringLiteral("Taken")).toString(), Qt::ISODate);
    contents.version = description.value(QStringLiteral("Version")).toString();
    contents.files = description.value(QStringLiteral("Files")).toStringList();
    // Checked after all reads: a missing or malformed Taken gives an invalid date and fails here.
    if (description.status() != QSettings::NoError || !contents.taken.isValid() ||
        !contents.files.contains(kShellDatabase))
        throw BackupError(QStringLiteral("Описание резервной копии \"%1\" повреждено.").arg(descriptionPath));
    for (const QString& relative : contents.files) {
        // Checked before the name becomes a path, so an absolute path or ".." in the description
        // is never opened.
        if (!isBackupFile(relative))
            throw BackupError(QStringLiteral("Описание резервной копии \"%1\" называет чужой файл: %2")
                                  .arg(descriptionPath, relative));
        const QString file = QDir(backupFolder).filePath(relative);
        if (!QFileInfo(file).isFile())
            throw BackupError(QStringLiteral("В резервной копии нет файла %1.").arg(relative));
        // Only databases get a content check; Dovrel.ini just has to exist.
        if (isDatabase(relative) && !isSoundDatabase(file))
            throw BackupError(QStringLiteral("Файл %1 резервной копии повреждён.").arg(relative));
    }
    return contents;
}

QStringList DataBackup::replaced(const BackupContents& backup) const
{
    QStringList out;
    // Files of the backup that are empty or missing in the data folder are not listed, as nothing
    // there is lost.
    for (const QString& relative : backup.files)
        if (holdsData(path(relative)))
            out << relative;
    for (const QString& relative : moduleDatabases())
        if (!backup.files.contains(relative) && holdsData(path(relative)))
            out << relative;
    return out;
}

void DataBackup::restore(const QString& backupFolder) const
{
    // The whole backup is checked before anything in the data folder is touched.
    const BackupContents contents = read(backupFolder);
    if (!QFileInfo::exists(dataFolder_) && !makePrivateFolder(dataFolder_))
        throw BackupError(QStringLiteral("Не удалось создать папку данных \"%1\".").arg(dataFolder_));

    std::vector<std::pair<QString, QString>> databases;
    for (const QString& relative : contents.files) {
        if (!isDatabase(relative))
            continue;
        const QString target = path(relative);
        if (!QDir().mkpath(QFileInfo(target).path()))
            throw BackupError(QStringLiteral("Не удалось создать папку \"%1\".").arg(QFileInfo(target).path()));
        databases.emplace_back(QDir(backupFolder).filePath(relative), target);
    }
    for (const QString& relative : moduleDatabases())
        if (!contents.files.contains(relative))
            databases.emplace_back(QString(), path(relative));
    // All databases go in one call, before the settings file.
    copyDatabases(databases);

    if (contents.files.contains(kSettings)) {
        // The copy is made beside the target as ".restored" and swapped in by replaceFile; a
        // leftover of an earlier run is removed first, since QFile::copy does not overwrite.
        const QString finished = path(kSettings) + QStringLiteral(".restored");
        QFile::remove(finished);
        QString why;
        if (!QFile::copy(QDir(backupFolder).filePath(kSettings), finished) ||
            !replaceFile(finished, path(kSettings), &why)) {
            // The temporary copy is removed on either failure; `why` stays empty when the copy
            // itself failed, because replaceFile is then never called.
            QFile::remove(finished);
            throw BackupError(QStringLiteral("Не удалось восстановить файл настроек %1. %2").arg(path(kSettings), why));
        }
    }
}

} // namespace dovrel
