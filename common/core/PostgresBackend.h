#pragma once
// The PostgreSQL back end of the database layer (Database.h): one schema of a server database through libpq.
#include "DatabaseBackend.h"

namespace dovrel::backend {

// Connects to the server and makes `settings.schema` the connection's own (made, with the ru_icu collation, when
// missing, unless the connection is read-only). The password, when given, is used for this connection only.
// Throws DbError with a Russian text when the server cannot be reached or refuses the login.
std::unique_ptr<ConnectionBackend> openPostgres(const ServerSettings& settings, Connection::Mode mode,
                                                const QString& password);

} // namespace dovrel::backend
