#pragma once
// The suite's database interface: Connection, Statement and Column. Every deliverable reads and writes its databases
// through these; no caller sees the engine underneath.
//
// Back ends. Connection is a façade over a back end (DatabaseBackend.h): SQLite files through SQLiteCpp
// (SqliteBackend.cpp) or one schema of a PostgreSQL server database through libpq (PostgresBackend.cpp); those are
// the only files that include an engine's headers. Statements are written once, with "?" placeholders, and run on
// both. What differs in the engines' SQL stays here:
// - the schema version of a database: userVersion() and setUserVersion() (SQLite: PRAGMA user_version; server: the
//   one row of the table user_version in the connection's schema);
// - Russian order and comparison without regard to letter case: noCase() (SQLite: COLLATE NOCASE, replaced below;
//   server: COLLATE ru_icu, an ICU collation made in the schema when missing);
// - write transactions: WriteTransaction (SQLite: BEGIN IMMEDIATE; server: BEGIN, rows locked as they are written);
// - the tables and columns of a database: tableExists(), columns(), tableColumns() (server: information_schema);
// - a key the database numbers itself: autoIncrementKey() (SQLite: INTEGER PRIMARY KEY AUTOINCREMENT; server: an
//   identity column, which still takes a number given explicitly, as a copy that keeps its keys needs);
// - how many values one statement may bind: maxParameters();
// - the read-only attach of a content database: attachReadOnly(), a feature of SQLite files only.
// A new row's key comes back from INSERT … RETURNING (execReturning()), which both engines understand.
//
// Content on a server. Content databases are SQLite files shipped with the program, whatever holds the examinees.
// A module whose user table is on the server opens its content.db as a second Connection of its own, ReadOnly, and
// reads the content tables there (by their plain names instead of content.<table>); a statement never joins a
// content table with a user table. On SQLite files the module may keep attaching content.db as before.
//
// An SQLite connection, as every deliverable uses it:
// - locks are retried 15 times, 100 ms apart, before the engine reports them;
// - NOCASE is replaced by a Unicode case-insensitive collation in Russian order (Cyrillic, ё with е), so an order
//   clause "COLLATE NOCASE" sorts names as a Russian reader expects. Use it in queries only, never in a column or
//   index definition, or other tools would see such an index as corrupt.
// A server connection:
// - works in one schema (search_path), which "main" names for tableExists() and tableColumns(); unquoted names of
//   tables and columns are folded to lower case there, quoted ones ("USER", "GROUP") are kept as written;
// - waits up to 1.5 s for a row another connection has locked (the same wait as the retries above), then reports
//   the lock as Failure::Busy; two connections writing different rows do not wait for each other;
// - stores only sound UTF-8 without NUL characters in texts, and converts a value to its column's declared type
//   when it is stored (a text that is not a number is refused by a numeric column instead of being kept as text).
//
// Failures. Opening a database that cannot be opened throws DbError; a server that cannot be reached or that refuses
// the login gives a Russian text saying which (never the password). The engine's own failures are DbEngineError
// with the engine's text: unforeseen errors. exec() and the write transactions, where a write waits for its lock,
// report a lock that outlasted the retries as DbLocked; a statement stepped by its caller throws DbEngineError
// (isLockError tells such a lock, lockAware turns it into DbLocked).
#include "Errors.h"

#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dovrel {

namespace backend {
class ConnectionBackend;
class StatementBackend;
} // namespace backend

// How a value of a result row is stored.
enum class ColumnType { Integer, Float, Text, Blob, Null };

// One value of the current row of a statement, read when asked: valid while its statement lives, and it reads
// whatever row the statement is on. Reading without a row, or beyond the last column, throws DbEngineError.
class Column {
public:
    int getInt() const;
    qint64 getInt64() const;
    double getDouble() const;
    // The text in UTF-8, "" for NULL: getBytes() bytes, a NUL among them possibly (columnText reads it whole).
    const char* getText() const;
    // The stored bytes of a text or blob as they are.
    std::string getString() const;
    const void* getBlob() const;
    int getBytes() const;
    ColumnType getType() const;
    bool isNull() const { return getType() == ColumnType::Null; }
    bool isInteger() const { return getType() == ColumnType::Integer; }
    bool isFloat() const { return getType() == ColumnType::Float; }
    bool isText() const { return getType() == ColumnType::Text; }
    bool isBlob() const { return getType() == ColumnType::Blob; }

private:
    friend class Statement;
    Column(const backend::StatementBackend& statement, int index)
        : statement_(&statement)
        , index_(index)
    {}
    const backend::StatementBackend* statement_;
    int index_;
};

// A prepared statement: values bound by position (1-based), then stepped row by row or executed at once. Texts are
// bound as UTF-8 with their length. Movable, not copyable; it belongs to its connection and must not outlive it.
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    void bind(int index); // NULL
    void bind(int index, int value);
    void bind(int index, unsigned value);
    void bind(int index, long value);
    void bind(int index, long long value);
    void bind(int index, double value);
    void bind(int index, const std::string& utf8);
    void bind(int index, const char* utf8); // NULL for a null pointer
    void bind(int index, const void* blob, int bytes);
    // A value of another statement's row, with its storage class (a clipboard copying rows between databases).
    void bind(int index, const Column& value);

    // The next row: true while there is one. Stepping on after the last row needs reset() first.
    bool executeStep();
    // Runs a statement that returns no rows; the number of rows it changed.
    int exec();
    // Runs an INSERT … RETURNING <one integer column> to its end and gives that value: the inserted row's own key,
    // whatever other connections insert meanwhile.
    qint64 execReturning();
    // Back to before the first step, for another run; the bound values stay.
    void reset();

    Column getColumn(int index) const;
    int getColumnCount() const;
    const char* getColumnName(int index) const;
    // The index of a result column by name; throws DbEngineError for a name the result lacks.
    int getColumnIndex(const char* name) const;

private:
    friend class Connection;
    explicit Statement(std::unique_ptr<backend::StatementBackend> impl);
    std::unique_ptr<backend::StatementBackend> impl_;
};

// A column of a table as the database declares it.
struct TableColumn {
    QString name;
    QString type; // the declared type as written ("INTEGER", "DATE"); empty when none was declared
};

// Where a server database is and who logs in. Empty texts and a port of 0 leave the value to libpq's defaults
// (its environment variables and the service file). There is no password here: libpq reads it from the user's
// password file (~/.pgpass) or service file, or it is given for one connection when it is opened.
struct ServerSettings {
    QString host; // a name, an address, or the folder of a Unix socket
    int port = 0; // 5432 when 0
    QString database;
    QString user;
    // libpq's sslmode: disable, allow, prefer, require, verify-ca, verify-full
    QString sslmode = QStringLiteral("prefer");
    QString service; // a service of the service file (pg_service.conf), or empty
    QString schema;  // the schema the connection works in, e.g. "quindar"

    bool operator==(const ServerSettings&) const = default;
};

// One connection to a database.
class Connection {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };

    // Opens an SQLite database file; Create makes it when it is missing. Throws DbError when it cannot be opened.
    Connection(const QString& path, Mode mode);
    // Opens the schema of a server database (Create and ReadWrite make the schema when it is missing; ReadOnly
    // refuses every write). `password`, when not empty, is used for this connection only and not kept.
    // Throws DbError with a Russian text when the server cannot be reached or refuses the login.
    Connection(const ServerSettings& server, Mode mode, const QString& password = QString());
    // A private in-memory SQLite database.
    static std::unique_ptr<Connection> inMemory();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    Statement prepare(const QString& sql);
    // Runs one or more statements without values or rows.
    void exec(const QString& sql);

    // Attaches another database file under a schema name, read-only (content tables). SQLite files only: on a
    // server connection it throws DbError.
    void attachReadOnly(const QString& path, const QString& schema);

    // The schema version kept in the database.
    int userVersion();
    void setUserVersion(int version);

    bool tableExists(const QString& table, const QString& schema = QStringLiteral("main"));
    // Column names in table order.
    QStringList columns(const QString& table, const QString& schema = QStringLiteral("main"));
    // Columns with their declared types, in table order.
    std::vector<TableColumn> tableColumns(const QString& table, const QString& schema = QStringLiteral("main"));

    // The tables of an SQLite file, each with the CREATE TABLE statement that made it (as written, without
    // IF NOT EXISTS), by name; the engine's own tables left out. Throws DbError on a server.
    std::vector<std::pair<QString, QString>> tableDefinitions();

    // The declaration of an integer key column that the database numbers itself, for CREATE TABLE
    // ("id " + autoIncrementKey()); a number is never given twice, whatever other connections insert.
    QString autoIncrementKey() const;
    // The most values one statement may bind.
    int maxParameters();
    // An expression compared and ordered in Russian order without regard to letter case, for order clauses and
    // comparisons: `expression` followed by the engine's collation ("FIO COLLATE NOCASE").
    QString noCase(const QString& expression) const;

    // Working together on a server: a change another connection announces with notify() on a channel this one
    // listens to reaches it when that connection commits. The announcing connection's own notices are not
    // returned to it. On a file these do nothing, and there is no socket (-1).
    void listen(const QString& channel);
    // Announces `payload` on `channel`, inside the current transaction (delivered at its commit) or at once.
    void notify(const QString& channel, const QString& payload);
    // The socket that becomes readable when a notice arrives (for a socket notifier).
    int notificationSocket() const;
    // The payloads of notices received since the last call, in order of arrival.
    QStringList takeNotifications();

    // After rows were copied into `table` with their own keys (a move that keeps the keys): the next key the
    // database numbers in `keyColumn` (an autoIncrementKey() column, named as declared) is past the highest.
    void continueKeys(const QString& table, const QString& keyColumn);

    // The file, or "server host:port, database, schema" for a server database: for messages.
    QString path() const { return path_; }
    bool onServer() const { return onServer_; }

private:
    friend class WriteTransaction;
    Connection(std::unique_ptr<backend::ConnectionBackend> impl, QString path, bool onServer = false);

    std::unique_ptr<backend::ConnectionBackend> impl_;
    QString path_;
    bool onServer_;
};

// A write transaction that takes the write lock at once, so a lock held by another connection is met by the retry
// handler instead of failing in the middle. Rolled back unless commit() was called.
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

// Brings a database to the schema version its program knows: nothing when it is there; `upgrade(fromVersion)`
// (0 for a new file) inside one write transaction that then stamps the version; a database made by a newer program
// is refused untouched with DbError ("База данных "<path>" создана более новой версией программы (версия схемы N).").
// An older schema on a server, which other workstations share, is upgraded only once the user agreed for its
// database in this run (SchemaUpgrade.h); until then SchemaUpgradeNeeded, untouched.
void migrateSchema(Connection& db, int version, const std::function<void(int fromVersion)>& upgrade);

// Whether a failure is a lock another program held past the retries: DbLocked, or the engine's own report of a
// busy database.
bool isLockError(const std::exception& error);

// Runs a database step; a lock that outlasted the retries comes out of it as DbLocked, anything else as it was.
template <class F>
decltype(auto) lockAware(F&& step)
{
    try {
        return step();
    } catch (const DbEngineError& e) {
        if (e.failure() == DbEngineError::Failure::Busy)
            throw DbLocked();
        throw;
    }
}

// Identifiers that come from configuration (module sections, sort entries) go into statements only after this
// check: Latin letters, digits and underscores, not beginning with a digit.
bool isIdentifier(const QString& name);
// The identifier in double quotes, inner quotes doubled (GROUP, DESC and other reserved words stay usable).
QString quoteIdentifier(const QString& name);

// The comparison noCase() orders by: Russian order, letter case ignored. <0, 0, >0.
int compareNoCase(const QString& a, const QString& b);
// The same order as a key computed once per text, for sorting many rows in memory (values no statement can order,
// being encrypted): noCaseSortKey(a).compare(noCaseSortKey(b)) agrees with compareNoCase(a, b).
QCollatorSortKey noCaseSortKey(const QString& text);

// Text of a column that may be NULL: empty then. The whole stored text, a NUL inside included; bytes that are not
// UTF-8 read as U+FFFD (isSoundText() tells such a text from a whole one).
QString columnText(const Column& column);
// Binds a text (UTF-8) or NULL for a null QString.
void bindText(Statement& statement, int index, const QString& value);

} // namespace dovrel
