#pragma once
// Backups of a data folder (ProgramFolder.h): the shell database DB/Dovrel.db, each module's answer database
// DB/<Module>/user.db and the settings Dovrel.ini, copied into a folder of their own while Dovrel may be running,
// and put back from there.
//
// The databases are copied with the engine's online backup, all as of one moment (copyDatabases, DatabaseCopy.h):
// a result in a module's copy always has its examinee in the shell's copy, whatever the workstations write meanwhile.
// Pages are copied as they are stored, so a protected database stays ciphertext in the backup and comes back so.
// The content databases belong to the program folder and are not copied.
//
// A backup folder, named after the moment it was taken ("Dovrel-backup-2026-12-14-1055"), holds the copied files at
// their places below the data folder and the description kBackupDescription (when, by which version, which files).
// It is written under a hidden name and renamed when complete, so a folder of that name is always a whole backup,
// and it is readable by its owner alone, as examinees' results are nobody else's business.
#include "Errors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace dovrel {

// The data folder of an installed program (what dataFolder() gives there), wherever the caller runs: the restore
// tool's default. The system settings' "DataFolder" when set, else the user's data folder + "/Dovrel".
// (Kept with the program folder's rules in ProgramFolder.cpp.)
QString installedDataFolder();

// The description file of a backup folder.
inline constexpr const char* kBackupDescription = "Dovrel-backup.ini";

// A backup cannot be written or read, or is not one. The text is the one the user sees.
class BackupError : public Error {
public:
    using Error::Error;
};

// What a backup folder holds, from its description.
struct BackupContents {
    QDateTime taken;
    QString version;   // the version of the program that took it; empty when it did not say
    QStringList files; // below the data folder, databases first: "DB/Dovrel.db", "DB/Quindar/user.db", "Dovrel.ini"
};

class DataBackup {
public:
    // The data folder to copy from or restore into (for the running program: dataFolder()).
    explicit DataBackup(QString dataFolder);

    const QString& dataFolder() const { return dataFolder_; }

    // The files of the data folder a backup copies, below it: the shell database, then the module databases by
    // folder name, then Dovrel.ini when there is one.
    QStringList files() const;

    // The name of a backup folder taken at `moment`.
    static QString folderName(const QDateTime& moment);

    // Writes a backup of the data folder into a new folder inside `parent`, named folderName(now()) ("-2", "-3", ...
    // appended when that name is taken), and returns its path. `version` is the program's, for the description.
    // Throws BackupError when there is nothing to copy or the folder cannot be written, DbLocked when a database
    // stayed locked past the retries, DbError when one cannot be read. Nothing is left behind on a failure.
    QString write(const QString& parent, const QString& version) const;

    // The description of a backup folder, its files checked: present, of the names a backup has, the databases
    // whole. Throws BackupError otherwise.
    static BackupContents read(const QString& backupFolder);

    // The files a restore of `backup` would replace in the data folder, below it: those of the backup that hold
    // something there, and the module databases that hold something there but are missing from the backup (a
    // restore empties them: their results belong to examinees the backup does not have).
    QStringList replaced(const BackupContents& backup) const;

    // Puts the backup's files in place in the data folder (made when missing) and empties the module databases
    // the backup lacks. The databases are replaced with the online backup, each whole or not at all; a program
    // that has one open reads the restored content afterwards. Throws BackupError for a folder that is not a
    // backup, DbLocked or DbError when a database cannot be written.
    void restore(const QString& backupFolder) const;

private:
    // The module databases present in the data folder, below it.
    QStringList moduleDatabases() const;
    QString path(const QString& relative) const;

    QString dataFolder_;
};

} // namespace dovrel
