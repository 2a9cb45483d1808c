#pragma once
// Upgrading the schema of a database that workstations share. A newer Dovrel brings its databases to its own schema
// version when it opens them (migrateSchema, Database.h). A file is one workstation's own; a server's schemas are
// shared, and once upgraded the workstations still running the older program are refused. So an older schema on a
// server is upgraded only after the user agreed, in this run, for that server database: until then migrateSchema
// throws SchemaUpgradeNeeded and changes nothing. The shell asks at start, a module at its call (whoever meets the
// older schema first); the answer holds for the shell and the modules alike.
#include "Errors.h"

#include <utility>

namespace dovrel {

// QStringList, a property of the application object: the server databases whose upgrade the user agreed to in
// this run (each as SchemaUpgradeNeeded::database() names it), shared by the shell and the module libraries.
inline constexpr char SchemaUpgradeProperty[] = "dovrel.schemaUpgrades";

// A server database's schema is older than the program's and the user has not agreed to its upgrade. message()
// names the place, both schema versions and the program's version, and advises a backup first.
class SchemaUpgradeNeeded : public DbError {
public:
    SchemaUpgradeNeeded(const QString& message, QString database)
        : DbError(message)
        , database_(std::move(database))
    {}
    // The server database, as approveSchemaUpgrade takes it.
    const QString& database() const { return database_; }

private:
    QString database_;
};

// The user agreed that the older schemas of a server database be upgraded, for the rest of this run.
void approveSchemaUpgrade(const QString& database);

} // namespace dovrel
