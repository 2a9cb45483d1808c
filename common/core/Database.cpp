#include "Database.h"

#include "NoCaseOrder.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

namespace dovrel {

namespace {

constexpr int kLockRetries = 15;
constexpr int kLockWaitMs = 100;

int retryLock(void*, int attempt)
{
    if (attempt >= kLockRetries)
        return 0;
    sqlite3_sleep(kLockWaitMs);
    return 1;
}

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

int noCaseCollation(void*, int n1, const void* s1, int n2, const void* s2)
{
    // Sorting 100,000 names asks this a few million times: decide what is plain without the collator.
    if (const auto quick = detail::quickCompareNoCase(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2))
        return *quick;
    const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
    return compareNoCase(a, b);
}

} // namespace

int compareNoCase(const QString& a, const QString& b)
{
    const int r = russianCollator().compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

Connection::Connection(const QString& path, Mode mode)
    : path_(path)
{
    int flags = SQLite::OPEN_READONLY;
    if (mode == Mode::ReadWrite)
        flags = SQLite::OPEN_READWRITE;
    else if (mode == Mode::Create)
        flags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    try {
        db_ = std::make_unique<SQLite::Database>(path.toStdString(), flags | SQLite::OPEN_URI);
    } catch (const std::exception& e) {
        if (isLockError(e))
            throw DbLocked();
        throw DbError(QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(path, QString::fromUtf8(e.what())));
    }
    prepareConnection();
}

Connection::Connection(std::unique_ptr<SQLite::Database> db, QString path)
    : db_(std::move(db))
    , path_(std::move(path))
{
    prepareConnection();
}

std::unique_ptr<Connection> Connection::inMemory()
{
    return std::unique_ptr<Connection>(new Connection(
        std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE), QString()));
}

Connection::~Connection() = default;

void Connection::prepareConnection()
{
    // The collation must be in place before the first statement; a UTF-16 registration would change nothing.
    sqlite3_create_collation_v2(db_->getHandle(), "NOCASE", SQLITE_UTF8, nullptr, noCaseCollation, nullptr);
    // Installed last: setting a busy timeout would replace the handler.
    sqlite3_busy_handler(db_->getHandle(), retryLock, nullptr);
}

SQLite::Statement Connection::prepare(const QString& sql)
{
    return SQLite::Statement(*db_, sql.toStdString());
}

void Connection::exec(const QString& sql)
{
    lockAware([&] { db_->exec(sql.toStdString()); });
}

void Connection::attachReadOnly(const QString& path, const QString& schema)
{
    if (!isIdentifier(schema))
        throw DbError(QStringLiteral("Недопустимое имя схемы: %1").arg(schema));
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    SQLite::Statement attach(*db_, "ATTACH DATABASE ? AS " + quoteIdentifier(schema).toStdString());
    attach.bind(1, uri.toStdString());
    try {
        attach.exec();
    } catch (const std::exception& e) {
        if (isLockError(e))
            throw DbLocked();
        throw DbError(QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(path, QString::fromUtf8(e.what())));
    }
}

int Connection::userVersion()
{
    return db_->execAndGet("PRAGMA user_version").getInt();
}

void Connection::setUserVersion(int version)
{
    db_->exec("PRAGMA user_version = " + std::to_string(version));
}

bool Connection::tableExists(const QString& table, const QString& schema)
{
    SQLite::Statement q(*db_, "SELECT count(*) FROM " + quoteIdentifier(schema).toStdString() +
                                  ".sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    q.bind(1, table.toStdString());
    return q.executeStep() && q.getColumn(0).getInt() > 0;
}

QStringList Connection::columns(const QString& table, const QString& schema)
{
    QStringList out;
    SQLite::Statement q(*db_, "SELECT name FROM pragma_table_info(?, ?) ORDER BY cid");
    q.bind(1, table.toStdString());
    q.bind(2, schema.toStdString());
    while (q.executeStep())
        out << QString::fromStdString(q.getColumn(0).getString());
    return out;
}

WriteTransaction::WriteTransaction(Connection& connection)
    : connection_(connection)
{
    connection_.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    if (!done_) {
        try {
            connection_.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // Nothing more can be done; the engine rolls back an unfinished transaction itself.
        }
    }
}

void WriteTransaction::commit()
{
    connection_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}

bool isLockError(const std::exception& error)
{
    if (dynamic_cast<const DbLocked*>(&error))
        return true;
    const auto* engine = dynamic_cast<const SQLite::Exception*>(&error);
    // Extended codes (SQLITE_BUSY_SNAPSHOT, ...) carry the primary code in their low byte.
    return engine && (engine->getErrorCode() & 0xff) == SQLITE_BUSY;
}

bool isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString columnText(const SQLite::Column& column)
{
    if (column.isNull())
        return {};
    // With its byte length: read as a C string, a text would end at a NUL inside it, hiding the rest.
    const char* text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

void bindText(SQLite::Statement& statement, int index, const QString& value)
{
    if (value.isNull())
        statement.bind(index);
    else
        statement.bind(index, value.toStdString());
}

} // namespace dovrel
