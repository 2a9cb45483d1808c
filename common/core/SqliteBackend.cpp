// The SQLite back end: SQLiteCpp and the SQLite C API, with the engine's exceptions turned into DbEngineError.
#include "SqliteBackend.h"

#include "NoCaseOrder.h"

#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cstring>

namespace dovrel::backend {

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

int noCaseCollation(void*, int n1, const void* s1, int n2, const void* s2)
{
    // Sorting 100,000 names asks this a few million times: decide what is plain without the collator.
    if (const auto quick =
            detail::quickCompareNoCase(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2))
        return *quick;
    const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
    return compareNoCase(a, b);
}

DbEngineError::Failure failureOf(int code, int extendedCode)
{
    // Extended codes (SQLITE_BUSY_SNAPSHOT, ...) carry the primary code in their low byte.
    if ((code & 0xff) == SQLITE_BUSY)
        return DbEngineError::Failure::Busy;
    if (extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY || extendedCode == SQLITE_CONSTRAINT_UNIQUE)
        return DbEngineError::Failure::DuplicateKey;
    return DbEngineError::Failure::Other;
}

DbEngineError engineError(const SQLite::Exception& e)
{
    return DbEngineError(QString::fromUtf8(e.what()), failureOf(e.getErrorCode(), e.getExtendedErrorCode()));
}

// The engine's report of a failed call on `db`.
[[noreturn]] void fail(sqlite3* db, int code)
{
    throw DbEngineError(QString::fromUtf8(sqlite3_errmsg(db)), failureOf(code, sqlite3_extended_errcode(db)));
}

// A statement used the wrong way (a programming error).
[[noreturn]] void misuse(const char* what, int code = -1)
{
    throw DbEngineError(QString::fromUtf8(what), failureOf(code, -1));
}

// Runs a call into SQLiteCpp; its exception comes out as DbEngineError.
template <class F>
decltype(auto) engine(F&& call)
{
    try {
        return call();
    } catch (const SQLite::Exception& e) {
        throw engineError(e);
    }
}

ColumnType typeOf(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Float;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

// A prepared statement on the C API: its values are read straight from the engine, without a wrapper per value.
class SqliteStatement final : public StatementBackend {
public:
    SqliteStatement(sqlite3* db, const std::string& sql)
        : db_(db)
    {
        const int ret = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
        if (ret != SQLITE_OK)
            fail(db_, ret);
        columnCount_ = sqlite3_column_count(statement_);
    }
    ~SqliteStatement() override { sqlite3_finalize(statement_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindNull(int index) override { check(sqlite3_bind_null(statement_, index)); }
    void bindInt(int index, int value) override { check(sqlite3_bind_int(statement_, index, value)); }
    void bindInt64(int index, qint64 value) override { check(sqlite3_bind_int64(statement_, index, value)); }
    void bindDouble(int index, double value) override { check(sqlite3_bind_double(statement_, index, value)); }
    void bindText(int index, const std::string& utf8) override
    {
        check(sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int index, const void* data, int bytes) override
    {
        check(sqlite3_bind_blob(statement_, index, data, bytes, SQLITE_TRANSIENT));
    }

    bool executeStep() override
    {
        const int ret = step();
        if (ret != SQLITE_ROW && ret != SQLITE_DONE)
            stepFailed(ret);
        return hasRow_;
    }

    int exec() override
    {
        const int ret = step();
        if (ret == SQLITE_ROW)
            misuse("exec() does not expect results. Use executeStep.");
        if (ret != SQLITE_DONE)
            stepFailed(ret);
        return sqlite3_changes(db_);
    }

    void reset() override
    {
        hasRow_ = false;
        done_ = false;
        check(sqlite3_reset(statement_));
    }

    int columnCount() const override { return columnCount_; }
    const char* columnName(int index) const override
    {
        checkIndex(index);
        return sqlite3_column_name(statement_, index);
    }
    int columnIndex(const char* name) const override
    {
        for (int i = 0; i < columnCount_; ++i)
            if (std::strcmp(sqlite3_column_name(statement_, i), name) == 0)
                return i;
        misuse("Unknown column name.");
    }

    ColumnType type(int index) const override { return typeOf(sqlite3_column_type(at(index), index)); }
    int intValue(int index) const override { return sqlite3_column_int(at(index), index); }
    qint64 int64Value(int index) const override { return sqlite3_column_int64(at(index), index); }
    double doubleValue(int index) const override { return sqlite3_column_double(at(index), index); }
    const char* text(int index) const override
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(at(index), index));
        return text ? text : "";
    }
    std::string bytes(int index) const override
    {
        // As a blob: the stored bytes, without a conversion.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(at(index), index));
        return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(statement_, index))) : std::string();
    }
    const void* blob(int index) const override { return sqlite3_column_blob(at(index), index); }
    int size(int index) const override { return sqlite3_column_bytes(at(index), index); }

private:
    void check(int ret) const
    {
        if (ret != SQLITE_OK)
            fail(db_, ret);
    }

    void checkIndex(int index) const
    {
        if (index < 0 || index >= columnCount_)
            misuse("Column index out of range.");
    }

    // The statement, checked for a row and the column: a read needs both.
    sqlite3_stmt* at(int index) const
    {
        if (!hasRow_)
            misuse("No row to get a column from. executeStep() was not called, or returned false.");
        checkIndex(index);
        return statement_;
    }

    int step()
    {
        if (done_)
            return SQLITE_MISUSE; // stepped on after the last row without a reset
        const int ret = sqlite3_step(statement_);
        hasRow_ = ret == SQLITE_ROW;
        if (!hasRow_)
            done_ = ret == SQLITE_DONE;
        return ret;
    }

    [[noreturn]] void stepFailed(int ret) const
    {
        if (ret == sqlite3_errcode(db_))
            fail(db_, ret);
        misuse("Statement needs to be reseted", ret);
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    int columnCount_ = 0;
    bool hasRow_ = false;
    bool done_ = false;
};

class SqliteConnection final : public ConnectionBackend {
public:
    explicit SqliteConnection(std::unique_ptr<SQLite::Database> db)
        : db_(std::move(db))
    {
        // The collation must be in place before the first statement; a UTF-16 registration would change nothing.
        sqlite3_create_collation_v2(db_->getHandle(), "NOCASE", SQLITE_UTF8, nullptr, noCaseCollation, nullptr);
        // A value replaced or deleted is overwritten in the file, not left in a page's free space: setting a
        // password replaces clear names and answers by their encrypted form, and the clear ones must not remain.
        sqlite3_exec(db_->getHandle(), "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
        // Installed last: setting a busy timeout would replace the handler.
        sqlite3_busy_handler(db_->getHandle(), retryLock, nullptr);
    }

    std::unique_ptr<StatementBackend> prepare(const std::string& sql) override
    {
        return std::make_unique<SqliteStatement>(db_->getHandle(), sql);
    }

    void exec(const std::string& sql) override
    {
        engine([&] { db_->exec(sql); });
    }

    // IMMEDIATE: a write that begins as a deferred transaction meets another writer's lock without the retries.
    void beginWrite() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

    void attachReadOnly(const QString& path, const QString& schema) override
    {
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
        SqliteStatement attach(db_->getHandle(), "ATTACH DATABASE ? AS " + quoteIdentifier(schema).toStdString());
        attach.bindText(1, uri.toStdString());
        try {
            attach.exec();
        } catch (const DbEngineError& e) {
            if (e.failure() == DbEngineError::Failure::Busy)
                throw DbLocked();
            throw DbError(QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(path, e.message()));
        }
    }

    int userVersion() override
    {
        return engine([&] { return db_->execAndGet("PRAGMA user_version").getInt(); });
    }

    void setUserVersion(int version) override { exec("PRAGMA user_version = " + std::to_string(version)); }

    bool tableExists(const QString& table, const QString& schema) override
    {
        return engine([&] {
            SQLite::Statement q(*db_, "SELECT count(*) FROM " + quoteIdentifier(schema).toStdString() +
                                          ".sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
            q.bind(1, table.toStdString());
            return q.executeStep() && q.getColumn(0).getInt() > 0;
        });
    }

    std::vector<std::pair<QString, QString>> tableDefinitions() override
    {
        return engine([&] {
            std::vector<std::pair<QString, QString>> out;
            SQLite::Statement q(*db_, "SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                      "AND name NOT LIKE 'sqlite%' ORDER BY name");
            while (q.executeStep())
                out.emplace_back(QString::fromStdString(q.getColumn(0).getString()),
                                 QString::fromStdString(q.getColumn(1).getString()));
            return out;
        });
    }

    std::vector<TableColumn> tableColumns(const QString& table, const QString& schema) override
    {
        return engine([&] {
            std::vector<TableColumn> out;
            SQLite::Statement q(*db_, "SELECT name, type FROM pragma_table_info(?, ?) ORDER BY cid");
            q.bind(1, table.toStdString());
            q.bind(2, schema.toStdString());
            while (q.executeStep())
                out.push_back({QString::fromStdString(q.getColumn(0).getString()),
                               QString::fromStdString(q.getColumn(1).getString())});
            return out;
        });
    }

    QString autoIncrementKey() const override { return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); }

    int maxParameters() override { return sqlite3_limit(db_->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

    QString noCase(const QString& expression) const override { return expression + QStringLiteral(" COLLATE NOCASE"); }

private:
    std::unique_ptr<SQLite::Database> db_;
};

} // namespace

std::unique_ptr<ConnectionBackend> openSqliteFile(const QString& path, Connection::Mode mode)
{
    int flags = SQLite::OPEN_READONLY;
    if (mode == Connection::Mode::ReadWrite)
        flags = SQLite::OPEN_READWRITE;
    else if (mode == Connection::Mode::Create)
        flags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    std::unique_ptr<SQLite::Database> db;
    try {
        db = std::make_unique<SQLite::Database>(path.toStdString(), flags | SQLite::OPEN_URI);
    } catch (const std::exception& e) {
        const auto* engineFailure = dynamic_cast<const SQLite::Exception*>(&e);
        if (engineFailure && engineError(*engineFailure).failure() == DbEngineError::Failure::Busy)
            throw DbLocked();
        throw DbError(
            QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(path, QString::fromUtf8(e.what())));
    }
    return std::make_unique<SqliteConnection>(std::move(db));
}

namespace {

// A bare engine handle for copying whole files: the lock retries, and nothing else of a suite connection, since no
// statement of the suite runs on it. Closed when it goes, which also ends a read it began.
class CopyHandle {
public:
    CopyHandle(const QString& path, int flags)
    {
        const int ret = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
        if (ret != SQLITE_OK) {
            const QString why = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(ret));
            sqlite3_close_v2(db_);
            throw DbError(QStringLiteral("Не удалось открыть базу данных \"%1\": %2").arg(path, why));
        }
        sqlite3_busy_handler(db_, retryLock, nullptr);
    }
    ~CopyHandle() { sqlite3_close_v2(db_); }
    CopyHandle(const CopyHandle&) = delete;
    CopyHandle& operator=(const CopyHandle&) = delete;
    sqlite3* get() const { return db_; }

    // Runs statements without values; a lock that outlasted the retries comes out as DbLocked.
    void run(const char* sql)
    {
        const int ret = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if ((ret & 0xff) == SQLITE_BUSY)
            throw DbLocked();
        if (ret != SQLITE_OK)
            fail(db_, ret);
    }

private:
    sqlite3* db_ = nullptr;
};

// A source is opened for writing where it may be, so that a transaction a crashed program left in its journal is
// rolled back before it is read (read-only, such a file could not be read at all).
int sourceFlags(const QString& path)
{
    return QFileInfo(path).isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
}

} // namespace

void copySqliteFiles(const std::vector<std::pair<QString, QString>>& fromTo)
{
    // Every source is read once before anything is copied, and its read stays open until the end: the shared lock it
    // holds keeps writers from committing to it meanwhile (they wait, with their retries), so all the copies show
    // the databases as one moment left them.
    std::vector<std::unique_ptr<CopyHandle>> sources;
    for (const auto& [from, to] : fromTo) {
        if (from.isEmpty()) {
            sources.push_back(std::make_unique<CopyHandle>(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE));
            continue;
        }
        if (!QFileInfo(from).isFile())
            throw DbError(QStringLiteral("Не удалось открыть базу данных \"%1\": файла нет.").arg(from));
        sources.push_back(std::make_unique<CopyHandle>(from, sourceFlags(from)));
        sources.back()->run("BEGIN; SELECT count(*) FROM sqlite_master");
    }
    for (size_t i = 0; i < fromTo.size(); ++i) {
        const CopyHandle target(fromTo[i].second, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The engine's online backup: page by page under the target's write lock, which a program reading the target
        // meanwhile waits for; afterwards it reads the new content.
        sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", sources[i]->get(), "main");
        if (!backup)
            fail(target.get(), sqlite3_errcode(target.get()));
        const int step = sqlite3_backup_step(backup, -1);
        const int finish = sqlite3_backup_finish(backup);
        if ((step & 0xff) == SQLITE_BUSY || (step & 0xff) == SQLITE_LOCKED)
            throw DbLocked();
        if (step != SQLITE_DONE)
            fail(target.get(), step);
        if (finish != SQLITE_OK)
            fail(target.get(), finish);
    }
}

bool isSoundSqliteFile(const QString& path)
{
    try {
        const CopyHandle db(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
            return false;
        const bool ok = sqlite3_step(check) == SQLITE_ROW && sqlite3_column_text(check, 0) &&
                        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        return ok;
    } catch (const DbError&) {
        return false;
    }
}

std::unique_ptr<ConnectionBackend> openSqliteMemory()
{
    return std::make_unique<SqliteConnection>(engine(
        [] { return std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); }));
}

} // namespace dovrel::backend
