/*
 * Opens a test module's answer database, brings its schema up to date, and can open a second,
 * in-memory connection with the module's content database attached read-only as "content".
 * Statements on both connections are cached by their SQL text in two separate tables and handed
 * out by reference.
 */
#include "ModuleDatabase.h"

#include "DataServer.h"
#include "ProgramFolder.h"

#include <QDir>

namespace dovrel {

// With module "Quindar" the argument becomes "Quindar\", giving "…папки \DB\Quindar\!"; an empty
// module gives "…папки \DB\!".
FolderMissing::FolderMissing(const QString& module)
    : Error(QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\%1!")
                .arg(module.isEmpty() ? QString() : module + QLatin1Char('\\')))
{}

void requireDbFolder(const QString& module)
{
    if (!QDir(module.isEmpty() ? dbFolder() : ModuleDatabase::folder(module)).exists())
        throw FolderMissing(module);
}

QString ModuleDatabase::folder(const QString& module)
{
    return dbFolder() + QLatin1Char('/') + module;
}

ModuleDatabase::ModuleDatabase(const QString& module, int schemaVersion, const Migration& migration, Content content)
    : module_(module)
{
    // Checked before opening, so a missing folder throws FolderMissing and nothing is opened or
    // made.
    requireDbFolder(module);
    db_ = openModuleDatabase(module, Connection::Mode::Create);
    migrateSchema(*db_, schemaVersion, [&](int fromVersion) { migration(*db_, fromVersion); });
    if (content == Content::AtOpen)
        this->content();
}

ModuleDatabase::~ModuleDatabase()
{
    // The statements belong to the connection and go before it.
    statements_.clear();
    contentStatements_.clear();
}

namespace {
Statement& prepared(QHash<QString, std::shared_ptr<Statement>>& statements, Connection& db, const QString& sql)
{
    // A first use prepares and stores the statement; a later use resets the stored one, so the
    // caller only binds new values.
    auto found = statements.find(sql);
    if (found == statements.end())
        found = statements.insert(sql, std::make_shared<Statement>(db.prepare(sql)));
    else
        (*found)->reset();
    return **found;
}
} // namespace

Statement& ModuleDatabase::statement(const QString& sql)
{
    return prepared(statements_, *db_, sql);
}

Statement& ModuleDatabase::contentStatement(const QString& sql)
{
    return prepared(contentStatements_, content(), sql);
}

Connection& ModuleDatabase::content()
{
    // Made on the first call, whether from the constructor with Content::AtOpen or from the first
    // content statement, and kept for the object's life.
    if (!content_) {
        // A private in-memory database with content.db attached as "content", whatever holds the answers: the
        // statements name content.<Table> on either back end.
        auto content = Connection::inMemory();
        content->attachReadOnly(contentDatabasePath(module_), QStringLiteral("content"));
        content_ = std::move(content);
    }
    return *content_;
}

} // namespace dovrel
