#pragma once
// The SQLite back end of the database layer (Database.h): database files and private in-memory databases.
#include "DatabaseBackend.h"

namespace dovrel::backend {

// Opens a database file (Create makes it when missing). Throws DbLocked or DbError when it cannot be opened.
std::unique_ptr<ConnectionBackend> openSqliteFile(const QString& path, Connection::Mode mode);
// A private in-memory database.
std::unique_ptr<ConnectionBackend> openSqliteMemory();

} // namespace dovrel::backend
