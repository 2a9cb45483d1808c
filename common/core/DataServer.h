#pragma once
// Where the examinee data is: SQLite files in the data folder's DB folder (the default: nothing to set up), or one
// PostgreSQL server database shared by the workstations of a practice. The shell decides at start (its settings,
// section "Server") and tells the modules through application properties (ManParams.h), so a module's answer table
// and its read of the shell's examinees go to the same place as the shell's own tables.
//
// On a server the shell's tables "DB", "USER" and "GROUP" live in the schema "dovrel", each module's answer table
// in a schema named after the module's folder in lower case ("quindar"); the statements and migrations are the
// same as on the files. Content databases stay read-only SQLite files of the program folder.
//
// The password. Dovrel writes no password anywhere. libpq finds one in the user's password file (~/.pgpass) or
// service file; otherwise the shell asks for it at start and keeps it in its own memory for the run. A module runs
// inside the shell's process for one call and needs it only while it opens its connection: the shell lends it for
// the duration of each call (ServerPasswordLoan), the property holding the address of the shell's bytes, and
// clears the property when the call returns. Nothing of it is left in a property afterwards.
#include "Database.h"

#include <QSettings>

#include <memory>
#include <optional>

namespace dovrel {

// The schema of the shell's tables on a server.
inline constexpr char ShellSchema[] = "dovrel";

// The server in use, from the application property ServerProperty; nothing for the files.
std::optional<ServerSettings> dataServer();
// Sets or clears ServerProperty for the rest of the process (the shell at start; tests).
void setDataServer(const std::optional<ServerSettings>& server);

// The server chosen in the settings (section "Server": Use, Host, Port, Database, User, SslMode, Service); nothing
// when the examinees are on this computer. The schema is left empty.
std::optional<ServerSettings> readServerSetting(QSettings& settings);
// Writes the choice; never a password.
void writeServerSetting(QSettings& settings, const std::optional<ServerSettings>& server);
// libpq's sslmode values, in order of strictness.
QStringList sslModes();

// Lends a password under ServerPasswordProperty until destroyed; an empty password lends nothing. The bytes
// belong to the caller and must outlive the loan.
class ServerPasswordLoan {
public:
    explicit ServerPasswordLoan(const QByteArray& utf8);
    ~ServerPasswordLoan();
    ServerPasswordLoan(const ServerPasswordLoan&) = delete;
    ServerPasswordLoan& operator=(const ServerPasswordLoan&) = delete;

private:
    bool lent_ = false;
};

// The password lent for the current call, empty when none.
QString lentServerPassword();

// The shell database: DB/Dovrel.db, or the schema "dovrel" of the server in use (with the lent password).
std::unique_ptr<Connection> openShellDatabase(Connection::Mode mode);
// A module's answer database: DB/<module>/user.db, or the schema <module in lower case> on the server.
std::unique_ptr<Connection> openModuleDatabase(const QString& module, Connection::Mode mode);
// Whether a module may hold answers: on a server always (its schema is cheap to look into), on the files when its
// user.db exists. Asking makes nothing, so a module never called keeps no file.
bool moduleDatabaseMayExist(const QString& module);
// The server settings of a schema on `server`.
ServerSettings inSchema(ServerSettings server, const QString& schema);

} // namespace dovrel
