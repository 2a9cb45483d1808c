#pragma once
#include "Errors.h"

#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <memory>

namespace dovrel {

// One SQLite connection as every deliverable uses it:
// - locks are retried 15 times, 100 ms apart, before the engine reports them;
// - NOCASE is replaced by a Unicode case-insensitive collation in Russian order (Cyrillic, ё with е), so an order
//   clause "COLLATE NOCASE" sorts names as a Russian reader expects. Use it in queries only, never in a column or
//   index definition, or other tools would see such an index as corrupt.
// SQLiteCpp's exceptions (SQLite::Exception) pass through as they are: they are unforeseen errors of the engine.
// exec() and the write transactions, where a write waits for its lock, report a lock that outlasted the retries as
// DbLocked; a statement stepped by its caller throws SQLite::Exception (isLockError tells such a lock).
class Connection {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };

    // Opens a database file; Create makes it when it is missing. Throws DbError when it cannot be opened.
    Connection(const QString& path, Mode mode);
    // A private in-memory database.
    static std::unique_ptr<Connection> inMemory();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    SQLite::Database& db() { return *db_; }
    SQLite::Statement prepare(const QString& sql);
    void exec(const QString& sql);

    // Attaches another database file under a schema name, read-only (content tables).
    void attachReadOnly(const QString& path, const QString& schema);

    // The schema version kept in the file (PRAGMA user_version).
    int userVersion();
    void setUserVersion(int version);

    bool tableExists(const QString& table, const QString& schema = QStringLiteral("main"));
    // Column names in table order.
    QStringList columns(const QString& table, const QString& schema = QStringLiteral("main"));

    QString path() const { return path_; }

private:
    explicit Connection(std::unique_ptr<SQLite::Database> db, QString path);
    void prepareConnection();

    std::unique_ptr<SQLite::Database> db_;
    QString path_;
};

// A write transaction that takes the write lock at once (BEGIN IMMEDIATE), so a lock held by another connection is
// met by the retry handler instead of failing in the middle. Rolled back unless commit() was called.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

// Whether a failure is a lock another program held past the retries: DbLocked, or the engine's "database is
// locked" (SQLITE_BUSY).
bool isLockError(const std::exception& error);

// Runs a database step; a lock that outlasted the retries comes out of it as DbLocked, anything else as it was.
template <class F>
decltype(auto) lockAware(F&& step)
{
    try {
        return step();
    } catch (const SQLite::Exception& e) {
        if (isLockError(e))
            throw DbLocked();
        throw;
    }
}

// Identifiers that come from configuration (module sections, sort entries) go into statements only after this
// check: Latin letters, digits and underscores, not beginning with a digit.
bool isIdentifier(const QString& name);
// The identifier in double quotes, inner quotes doubled (GROUP, DESC and other reserved words stay usable).
QString quoteIdentifier(const QString& name);

// The comparison the NOCASE collation makes: Russian order, letter case ignored. <0, 0, >0.
int compareNoCase(const QString& a, const QString& b);

// Text of a column that may be NULL: empty then. The whole stored text, a NUL inside included; bytes that are not
// UTF-8 read as U+FFFD (isSoundText() tells such a text from a whole one).
QString columnText(const SQLite::Column& column);
// Binds a text (UTF-8) or NULL for a null QString.
void bindText(SQLite::Statement& statement, int index, const QString& value);

} // namespace dovrel
