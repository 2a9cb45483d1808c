// The database interface over its back end: what every engine shares is done here once.
#include "Database.h"

#include "DatabaseBackend.h"
#include "DatabaseCopy.h"
#include "PostgresBackend.h"
#include "SchemaUpgrade.h"
#include "SqliteBackend.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace dovrel {

namespace {

// One collator for the process, built on first use; numeric mode off compares digits one by one,
// so "10" sorts before "9".
QCollator& russianCollator()
{
    static QCollator collator = [] {
        QCollator c{QLocale(QLocale::Russian, QLocale::Russia)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

} // namespace

int compareNoCase(const QString& a, const QString& b)
{
    // QCollator may return any negative or positive number; it is clamped to -1, 0 or 1.
    const int r = russianCollator().compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QCollatorSortKey noCaseSortKey(const QString& text)
{
    // Built from the same collator as compareNoCase, so sorting by these keys gives the same
    // order.
    return russianCollator().sortKey(text);
}

// --- Column ----------------------------------------------------------------------------------------------------

int Column::getInt() const
{
    // Each getter asks the backend at the time of the call, so it reads whatever row the statement
    // is on now.
    return statement_->intValue(index_);
}
qint64 Column::getInt64() const
{
    return statement_->int64Value(index_);
}
double Column::getDouble() const
{
    return statement_->doubleValue(index_);
}
const char* Column::getText() const
{
    return statement_->text(index_);
}
std::string Column::getString() const
{
    return statement_->bytes(index_);
}
const void* Column::getBlob() const
{
    return statement_->blob(index_);
}
int Column::getBytes() const
{
    return statement_->size(index_);
}
ColumnType Column::getType() const
{
    return statement_->type(index_);
}

// --- Statement -------------------------------------------------------------------------------------------------

Statement::Statement(std::unique_ptr<backend::StatementBackend> impl)
    : impl_(std::move(impl))
{}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

void Statement::bind(int index)
{
    impl_->bindNull(index);
}
void Statement::bind(int index, int value)
{
    impl_->bindInt(index, value);
}
void Statement::bind(int index, unsigned value)
{
    // An unsigned can exceed int, as 4000000000 does, so it is bound as a 64-bit integer.
    impl_->bindInt64(index, value);
}
void Statement::bind(int index, long value)
{
    impl_->bindInt64(index, value);
}
void Statement::bind(int index, long long value)
{
    impl_->bindInt64(index, value);
}
void Statement::bind(int index, double value)
{
    impl_->bindDouble(index, value);
}
void Statement::bind(int index, const std::string& utf8)
{
    impl_->bindText(index, utf8);
}
void Statement::bind(int index, const void* blob, int bytes)
{
    impl_->bindBlob(index, blob, bytes);
}

void Statement::bind(int index, const char* utf8)
{
    // A null pointer binds NULL, while "" binds an empty text.
    if (utf8)
        impl_->bindText(index, std::string(utf8));
    else
        impl_->bindNull(index);
}

void Statement::bind(int index, const Column& value)
{
    // Copies a value with its storage class: an integer goes through getInt64 so large keys are
    // not cut to int.
    switch (value.getType()) {
    case ColumnType::Integer:
        bind(index, value.getInt64());
        break;
    case ColumnType::Float:
        bind(index, value.getDouble());
        break;
    case ColumnType::Text:
        // getString keeps every byte, a NUL inside included, where getText would be read up to the
        // first NUL.
        bind(index, value.getString());
        break;
    case ColumnType::Blob: {
        // Through a copy: an empty blob has no data pointer, and a null one would bind NULL.
        const std::string bytes = value.getString();
        bind(index, bytes.data(), static_cast<int>(bytes.size()));
        break;
    }
    case ColumnType::Null:
        bind(index);
        break;
    }
}

bool Statement::executeStep()
{
    return impl_->executeStep();
}
int Statement::exec()
{
    return impl_->exec();
}
void Statement::reset()
{
    impl_->reset();
}

qint64 Statement::execReturning()
{
    // No row at all means the statement has no RETURNING clause or inserted nothing.
    if (!executeStep())
        throw DbError(QStringLiteral("Запись не вернула номер новой строки."));
    // Read before stepping on, since the Column reads the current row and the next step moves past
    // it.
    const qint64 key = getColumn(0).getInt64();
    // Stepped to its end, so the change is complete (and committed outside a transaction) before this returns.
    while (executeStep()) {}
    return key;
}

Column Statement::getColumn(int index) const
{
    return Column(*impl_, index);
}
int Statement::getColumnCount() const
{
    return impl_->columnCount();
}
const char* Statement::getColumnName(int index) const
{
    return impl_->columnName(index);
}
int Statement::getColumnIndex(const char* name) const
{
    return impl_->columnIndex(name);
}

// --- Connection ------------------------------------------------------------------------------------------------

Connection::Connection(const QString& path, Mode mode)
    : Connection(backend::openSqliteFile(path, mode), path)
{}

// The path text is only for messages: an empty host shows as localhost and port 0 as 5432;
// onServer_ is set true only here.
Connection::Connection(const ServerSettings& server, Mode mode, const QString& password)
    : Connection(backend::openPostgres(server, mode, password),
                 QStringLiteral("сервер %1:%2, база данных %3, схема %4")
                     .arg(server.host.isEmpty() ? QStringLiteral("localhost") : server.host)
                     .arg(server.port > 0 ? server.port : 5432)
                     .arg(server.database, server.schema),
                 true)
{}

Connection::Connection(std::unique_ptr<backend::ConnectionBackend> impl, QString path, bool onServer)
    : impl_(std::move(impl))
    , path_(std::move(path))
    , onServer_(onServer)
{}

std::unique_ptr<Connection> Connection::inMemory()
{
    // Uses the private constructor: an empty path and onServer_ false, so migrateSchema never asks
    // for approval.
    return std::unique_ptr<Connection>(new Connection(backend::openSqliteMemory(), QString()));
}

Connection::~Connection() = default;

Statement Connection::prepare(const QString& sql)
{
    return Statement(impl_->prepare(sql.toStdString()));
}

void Connection::exec(const QString& sql)
{
    // Wrapped in lockAware, so a Busy failure from the engine reaches the caller as DbLocked.
    lockAware([&] { impl_->exec(sql.toStdString()); });
}

void Connection::attachReadOnly(const QString& path, const QString& schema)
{
    // The schema name is checked before the backend is called: "content" passes, "my-db" throws
    // DbError.
    if (!isIdentifier(schema))
        throw DbError(QStringLiteral("Недопустимое имя схемы: %1").arg(schema));
    impl_->attachReadOnly(path, schema);
}

int Connection::userVersion()
{
    return impl_->userVersion();
}

void Connection::setUserVersion(int version)
{
    impl_->setUserVersion(version);
}

bool Connection::tableExists(const QString& table, const QString& schema)
{
    return impl_->tableExists(table, schema);
}

QStringList Connection::columns(const QString& table, const QString& schema)
{
    QStringList out;
    // Only the names of tableColumns(), in the same order.
    for (const TableColumn& c : impl_->tableColumns(table, schema))
        out << c.name;
    return out;
}

std::vector<TableColumn> Connection::tableColumns(const QString& table, const QString& schema)
{
    return impl_->tableColumns(table, schema);
}

std::vector<std::pair<QString, QString>> Connection::tableDefinitions()
{
    return impl_->tableDefinitions();
}

QString Connection::autoIncrementKey() const
{
    return impl_->autoIncrementKey();
}

int Connection::maxParameters()
{
    return impl_->maxParameters();
}

QString Connection::noCase(const QString& expression) const
{
    return impl_->noCase(expression);
}

void Connection::listen(const QString& channel)
{
    // The channel must be an identifier, as "examinees" is; the payload passed to notify() is not
    // checked.
    if (!isIdentifier(channel))
        throw DbError(QStringLiteral("Недопустимое имя канала: %1").arg(channel));
    impl_->listen(channel);
}

void Connection::notify(const QString& channel, const QString& payload)
{
    impl_->notify(channel, payload);
}

void Connection::continueKeys(const QString& table, const QString& keyColumn)
{
    impl_->continueKeys(table, keyColumn);
}

int Connection::notificationSocket() const
{
    return impl_->notificationSocket();
}

QStringList Connection::takeNotifications()
{
    return impl_->takeNotifications();
}

// --- Write transactions ----------------------------------------------------------------------------------------

WriteTransaction::WriteTransaction(Connection& connection)
    : connection_(connection)
{
    // If BEGIN fails the constructor throws, no destructor runs, and no rollback is tried.
    lockAware([&] { connection_.impl_->beginWrite(); });
}

WriteTransaction::~WriteTransaction()
{
    // done_ is set only after commit() returns, so a commit that throws still leaves the rollback
    // to this destructor.
    if (!done_) {
        try {
            // A destructor must not throw, so any failure of the rollback is swallowed.
            connection_.impl_->rollback();
        } catch (...) {
            // Nothing more can be done; the engine rolls back an unfinished transaction itself.
        }
    }
}

void WriteTransaction::commit()
{
    lockAware([&] { connection_.impl_->commit(); });
    done_ = true;
}

namespace {
QStringList approvedUpgrades()
{
    const auto* app = QCoreApplication::instance();
    // Without an application object nothing counts as approved, so an older server schema always
    // needs approval.
    return app ? app->property(SchemaUpgradeProperty).toStringList() : QStringList();
}
} // namespace

void approveSchemaUpgrade(const QString& database)
{
    // Appends to the list, so approving twice stores the name twice; the contains() check reads
    // the same either way.
    if (auto* app = QCoreApplication::instance())
        app->setProperty(SchemaUpgradeProperty, approvedUpgrades() << database);
}

void migrateSchema(Connection& db, int version, const std::function<void(int fromVersion)>& upgrade)
{
    const int found = db.userVersion();
    // A newer schema is refused before anything is written.
    if (found > version)
        throw DbError(QStringLiteral("База данных \"%1\" создана более новой версией программы (версия схемы %2).")
                          .arg(db.path())
                          .arg(found));
    if (found == version)
        return;
    // The server database of a connection's place: its path without the schema, the same for all its schemas.
    const QString database = db.path().section(QStringLiteral(", схема "), 0, 0);
    // Version 0 is a new schema and is made without asking; SQLite files are upgraded without
    // asking too.
    if (db.onServer() && found > 0 && !approvedUpgrades().contains(database)) {
        const QString program = QCoreApplication::applicationVersion().isEmpty()
                                    ? QStringLiteral("Dovrel")
                                    : QStringLiteral("Dovrel %1").arg(QCoreApplication::applicationVersion());
        throw SchemaUpgradeNeeded(
            QStringLiteral("Схема базы данных (%1) записана прежней версией Dovrel: версия схемы %2. Эта "
                           "программа, %3, обновит её до версии схемы %4, и после этого рабочие места с прежней "
                           "версией Dovrel не смогут с ней работать: обновите Dovrel на всех рабочих местах вместе. "
                           "Прежде чем обновлять, сделайте резервную копию базы данных на сервере (pg_dump, см. "
                           "руководство администратора Dovrel).")
                .arg(db.path())
                .arg(found)
                .arg(program)
                .arg(version),
            database);
    }
    // The upgrade and the version stamp share one transaction: if upgrade throws, the destructor
    // rolls back and the old version stays.
    WriteTransaction t(db);
    upgrade(found);
    db.setUserVersion(version);
    t.commit();
}

void copyDatabases(const std::vector<std::pair<QString, QString>>& fromTo)
{
    // SQLite files only; the server is not involved.
    backend::copySqliteFiles(fromTo);
}

bool isSoundDatabase(const QString& path)
{
    return backend::isSoundSqliteFile(path);
}

// --- Helpers ---------------------------------------------------------------------------------------------------

bool isLockError(const std::exception& error)
{
    // DbLocked comes from lockAware; a statement stepped by its caller gives the engine's Busy
    // failure instead.
    if (dynamic_cast<const DbLocked*>(&error))
        return true;
    const auto* engine = dynamic_cast<const DbEngineError*>(&error);
    return engine && engine->failure() == DbEngineError::Failure::Busy;
}

bool isIdentifier(const QString& name)
{
    // Compiled once and anchored at both ends: "quindar_2" passes, while "2x", "a b" and the empty
    // name fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    // a"b becomes "a""b", which the engine reads back as a"b.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString columnText(const Column& column)
{
    // NULL gives a null QString, which bindText binds back as NULL, so a copy keeps NULL apart
    // from empty text.
    if (column.isNull())
        return {};
    // With its byte length: read as a C string, a text would end at a NUL inside it, hiding the rest.
    const char* text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

void bindText(Statement& statement, int index, const QString& value)
{
    // A null QString binds NULL, while an empty but non-null QString binds an empty text.
    if (value.isNull())
        statement.bind(index);
    else
        statement.bind(index, value.toStdString());
}

} // namespace dovrel
