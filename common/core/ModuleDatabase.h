#pragma once
// What every test module's data module stands on: its database (DB/<Module>/user.db, or the module's schema on the
// server in use, DataServer.h: the answer table), its content (content.db of the program folder, read-only, on a
// connection of its own where it is attached as "content", so content statements read content.<Table> on either
// back end and never join an answer table) and the failures every module tells the user alike.
// Statements are prepared once per data module and reused, so scoring a whole examinee database prepares nothing
// per examinee.

#include "Database.h"
#include "Errors.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace dovrel {

// A folder a module needs does not exist. message() is what the user is shown:
// "Не могу открыть базу данных! Не существует папки \DB\Quindar\!" or "… папки \DB\!".
class FolderMissing : public Error {
public:
    // `module` is the module's folder name; empty for the DB folder itself.
    explicit FolderMissing(const QString& module = {});
};

// Throws FolderMissing when dbFolder() + "/" + module (or dbFolder() itself for an empty name) does not exist.
void requireDbFolder(const QString& module = {});

class ModuleDatabase {
public:
    // When content.db is attached: at once (a module that can do nothing without it), or by the first content
    // statement (a module that stores answers without it and needs it only to interpret them).
    enum class Content { AtOpen, WhenRead };
    // Makes the answer tables of a database older than the module's schema version (`fromVersion` 0: a new file);
    // runs inside the write transaction that then stamps the version.
    using Migration = std::function<void(Connection& db, int fromVersion)>;

    // Checks the module folder (FolderMissing, nothing made), opens or makes user.db there and brings it to
    // `schemaVersion` (migrateSchema: a newer database is refused untouched).
    ModuleDatabase(const QString& module, int schemaVersion, const Migration& migration,
                   Content content = Content::AtOpen);
    ~ModuleDatabase();
    ModuleDatabase(const ModuleDatabase&) = delete;
    ModuleDatabase& operator=(const ModuleDatabase&) = delete;

    // dbFolder() + "/" + module: where the answer database lives.
    static QString folder(const QString& module);

    Connection& connection() { return *db_; }
    // The statement of `sql`, prepared on its first use and reset for another run on every later one (bound values
    // are replaced by the caller). Valid as long as the database.
    Statement& statement(const QString& sql);
    // The same for a statement that reads the content tables ("content.<Table>") on the content connection.
    Statement& contentStatement(const QString& sql);
    // The content connection (content.db attached as "content"), for reads of its schema.
    Connection& content();

private:
    QString module_;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Connection> content_;
    QHash<QString, std::shared_ptr<Statement>> statements_;
    QHash<QString, std::shared_ptr<Statement>> contentStatements_;
};

} // namespace dovrel
