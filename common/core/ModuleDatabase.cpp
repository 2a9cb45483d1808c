#include "ModuleDatabase.h"

#include "ProgramFolder.h"

#include <QDir>

namespace dovrel {

FolderMissing::FolderMissing(const QString& module)
    : Error(QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\%1!")
                .arg(module.isEmpty() ? QString() : module + QLatin1Char('\\')))
{
}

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
    requireDbFolder(module);
    db_ = std::make_unique<Connection>(userDatabasePath(module), Connection::Mode::Create);
    migrateSchema(*db_, schemaVersion, [&](int fromVersion) { migration(*db_, fromVersion); });
    if (content == Content::AtOpen)
        this->content();
}

ModuleDatabase::~ModuleDatabase()
{
    // The statements belong to the connection and go before it.
    statements_.clear();
}

Statement& ModuleDatabase::statement(const QString& sql)
{
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.insert(sql, std::make_shared<Statement>(db_->prepare(sql)));
    else
        (*found)->reset();
    return **found;
}

Statement& ModuleDatabase::contentStatement(const QString& sql)
{
    content();
    return statement(sql);
}

Connection& ModuleDatabase::content()
{
    if (!contentAttached_) {
        db_->attachReadOnly(contentDatabasePath(module_), QStringLiteral("content"));
        contentAttached_ = true;
    }
    return *db_;
}

} // namespace dovrel
