#pragma once
// The SQLite back end of the database layer (Database.h): database files and private in-memory databases.
#include "DatabaseBackend.h"

#include <utility>
#include <vector>

namespace dovrel::backend {

// Opens a database file (Create makes it when missing). Throws DbLocked or DbError when it cannot be opened.
std::unique_ptr<ConnectionBackend> openSqliteFile(const QString& path, Connection::Mode mode);
// A private in-memory database.
std::unique_ptr<ConnectionBackend> openSqliteMemory();

// copyDatabases() and isSoundDatabase() of Database.h.
void copySqliteFiles(const std::vector<std::pair<QString, QString>>& fromTo);
bool isSoundSqliteFile(const QString& path);

} // namespace dovrel::backend
