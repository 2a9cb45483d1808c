#include "MoveToServer.h"

#include "DataMod.h"
#include "DataServer.h"

#include <QDir>
#include <QFileInfo>

namespace dovrel {

ServerNotEmpty::ServerNotEmpty()
    : Error(QStringLiteral("База данных на сервере уже содержит данные испытуемых. Перенос возможен только в пустую "
                           "базу данных."))
{}

namespace {

const QString kShellTables[] = {QStringLiteral("DB"), QStringLiteral("USER"), QStringLiteral("GROUP")};

struct ModuleSource {
    QString folder;                                  // "Quindar"
    QString schema;                                  // "quindar"
    std::vector<std::pair<QString, QString>> tables; // name, CREATE TABLE statement
};

QString qualified(const QString& schema, const QString& table)
{
    return quoteIdentifier(schema) + QLatin1Char('.') + quoteIdentifier(table);
}

QString answersFile(const QString& dbFolder, const ModuleSource& m)
{
    return dbFolder + QLatin1Char('/') + m.folder + QStringLiteral("/user.db");
}

// The spelling of a table on the server (unquoted names are folded to lower case there).
QString serverTable(Connection& server, const QString& schema, const QString& table)
{
    auto q = server.prepare(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = ? "
                                           "AND lower(table_name) = lower(?)"));
    bindText(q, 1, schema);
    bindText(q, 2, table);
    return q.executeStep() ? columnText(q.getColumn(0)) : table;
}

bool holdsRows(Connection& server, const QString& schema, const QString& table)
{
    if (!server.tableExists(table, schema))
        return false;
    auto count = server.prepare(
        QStringLiteral("SELECT count(*) FROM %1").arg(qualified(schema, serverTable(server, schema, table))));
    return count.executeStep() && count.getColumn(0).getInt64() > 0;
}

// Copies every row of `table` from `source` to the server table `target` (qualified), column by column in table
// order, the target's columns named as the server declares them.
int copyRows(Connection& source, const QString& table, Connection& server, const QString& schema)
{
    const QStringList from = source.columns(table);
    const QStringList to = server.columns(table, schema);
    QStringList sourceColumns, targetColumns;
    for (const QString& c : from)
        for (const QString& t : to)
            if (t.compare(c, Qt::CaseInsensitive) == 0) {
                sourceColumns << quoteIdentifier(c);
                targetColumns << quoteIdentifier(t);
            }
    const QString targetTable = serverTable(server, schema, table);
    auto read = source.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(sourceColumns.join(QStringLiteral(", ")), quoteIdentifier(table)));
    auto write =
        server.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(qualified(schema, targetTable), targetColumns.join(QStringLiteral(", ")),
                                QStringList(targetColumns.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    int rows = 0;
    while (read.executeStep()) {
        for (int i = 0; i < targetColumns.size(); ++i)
            write.bind(i + 1, read.getColumn(i));
        write.exec();
        write.reset();
        ++rows;
    }
    return rows;
}

} // namespace

MoveSummary moveToServer(const QString& dbFolder, Connection& server, const ServerSettings& settings,
                         const QString& password)
{
    const QString shellFile = dbFolder + QStringLiteral("/Dovrel.db");
    if (!QFileInfo::exists(shellFile))
        throw DbError(QStringLiteral("В папке %1 нет базы данных испытуемых Dovrel.db.").arg(dbFolder));
    Connection shell(shellFile, Connection::Mode::ReadOnly);
    const QString shellSchema = QString::fromLatin1(ShellSchema);

    std::vector<ModuleSource> modules;
    // Refused before anything is made when the server holds data: in the shell's tables or in the schema of any
    // module folder, whether or not this copy has answers of that module.
    for (const QString& t : kShellTables)
        if (holdsRows(server, shellSchema, t))
            throw ServerNotEmpty();
    for (const QFileInfo& entry : QDir(dbFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!isIdentifier(entry.fileName()))
            continue;
        const QString schema = entry.fileName().toLower();
        auto q = server.prepare(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                               "table_schema = ? AND table_name <> 'user_version'"));
        bindText(q, 1, schema);
        while (q.executeStep())
            if (holdsRows(server, schema, columnText(q.getColumn(0))))
                throw ServerNotEmpty();
        if (QFileInfo::exists(entry.filePath() + QStringLiteral("/user.db")))
            modules.push_back({entry.fileName(), schema, {}});
    }
    for (ModuleSource& m : modules)
        m.tables = Connection(answersFile(dbFolder, m), Connection::Mode::ReadOnly).tableDefinitions();

    // The tables, as the programs make them: the shell's migration, the module columns of USER in their order
    // (a module may read them by position), each module's tables as its user.db declares them.
    migrateShellDatabase(server);
    const std::vector<TableColumn> userColumns = shell.tableColumns(QStringLiteral("USER"));
    QStringList present = server.columns(QStringLiteral("USER"));
    for (std::size_t i = 6; i < userColumns.size(); ++i) {
        const auto& [name, type] = userColumns[i];
        if (!present.contains(name, Qt::CaseInsensitive) && isIdentifier(name))
            server.exec(QStringLiteral("ALTER TABLE \"USER\" ADD COLUMN %1 %2")
                            .arg(quoteIdentifier(name), type.isEmpty() ? QStringLiteral("DATE") : type));
    }
    for (const ModuleSource& m : modules) {
        Connection answers(answersFile(dbFolder, m), Connection::Mode::ReadOnly);
        Connection schema(inSchema(settings, m.schema), Connection::Mode::Create, password);
        for (const auto& [table, definition] : m.tables) {
            if (schema.tableExists(table))
                continue;
            schema.exec(definition);
            // A protected copy keeps ciphertext in columns a file does not hold to their type; on the server such a
            // column is text.
            for (const TableColumn& c : answers.tableColumns(table)) {
                auto text = answers.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE typeof(%2) = 'text' LIMIT 1")
                                                .arg(quoteIdentifier(table), quoteIdentifier(c.name)));
                if (text.executeStep() && !c.type.contains(QStringLiteral("TEXT"), Qt::CaseInsensitive))
                    schema.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE TEXT")
                                    .arg(quoteIdentifier(serverTable(schema, m.schema, table)), c.name));
            }
        }
        schema.setUserVersion(answers.userVersion());
    }

    // The rows, all or none.
    MoveSummary summary;
    WriteTransaction transaction(server);
    summary.databases = copyRows(shell, QStringLiteral("DB"), server, shellSchema);
    summary.examinees = copyRows(shell, QStringLiteral("USER"), server, shellSchema);
    summary.groups = copyRows(shell, QStringLiteral("GROUP"), server, shellSchema);
    for (const QString& t : kShellTables)
        server.continueKeys(t, server.columns(t).value(0));
    for (const ModuleSource& m : modules) {
        Connection answers(answersFile(dbFolder, m), Connection::Mode::ReadOnly);
        for (const auto& t : m.tables)
            copyRows(answers, t.first, server, m.schema);
        summary.modules << m.folder;
    }
    transaction.commit();
    return summary;
}

} // namespace dovrel
