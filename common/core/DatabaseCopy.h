#pragma once
// Whole SQLite database files copied while other programs use them (backups of a data folder, DataBackup.h).
#include <QString>

#include <utility>
#include <vector>

namespace dovrel {

// Copies SQLite database files whole with the engine's online backup, while other programs may be using them. Each
// pair (from, to) copies the database `from` into the file `to`, made when missing and replaced when present; an
// empty `from` stands for an empty database. All sources are read as of one moment: from their first read to the
// last copy no program can commit a change to any of them (a writer waits, with its retries), so databases that
// refer to each other are copied in agreement. A program that has `to` open reads the new content afterwards.
// Throws DbLocked when a lock outlasted the retries, DbError when a file cannot be opened or copied.
void copyDatabases(const std::vector<std::pair<QString, QString>>& fromTo);

// Whether a file is an SQLite database whose pages and indexes are whole (the engine's quick check).
bool isSoundDatabase(const QString& path);

} // namespace dovrel
