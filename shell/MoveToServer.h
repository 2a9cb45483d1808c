#pragma once
// Moving a portable copy's examinee data to a server: the shell database (catalogue, examinees, groups) and every
// module's answer tables, with their keys, so each module row still belongs to its examinee.

#include "Database.h"
#include "Errors.h"

#include <QString>
#include <QStringList>

namespace dovrel {

// The server database holds examinee data already: nothing was copied. message() says so in Russian.
class ServerNotEmpty : public Error {
public:
    ServerNotEmpty();
};

struct MoveSummary {
    int databases = 0;
    int examinees = 0;
    int groups = 0;
    QStringList modules; // the module folders whose answer tables were copied
};

// Copies the data of `dbFolder` (a DB folder: Dovrel.db and <Module>/user.db) to `server`, a connection to the
// shell's schema of the server database whose module schemas sit beside it. The tables are made first with the
// same migrations as on the files (the shell's own; each module's as its user.db declares them, with its schema
// version); the rows go in one transaction, keys kept, and the server numbers new rows past the copied keys.
// Throws ServerNotEmpty when a table there holds rows, DbError when the source cannot be read or the server
// fails (no row is copied then).
MoveSummary moveToServer(const QString& dbFolder, Connection& server, const ServerSettings& settings,
                         const QString& password = {});

} // namespace dovrel
