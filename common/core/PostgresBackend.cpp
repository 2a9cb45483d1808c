// The PostgreSQL back end: libpq's C interface, with the server's failures turned into DbEngineError.
#include "PostgresBackend.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace dovrel::backend {

namespace {

// Type oids of the server's built-in types (fixed in its catalogue).
constexpr Oid kBool = 16;
// Only the oids that typeOf maps to integer, float or blob need names; every other oid reads as
// text.
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The session as the layer expects it, whatever the server's configuration: a lock another connection holds is
// waited for as long as the file back end retries (15 times, 100 ms apart), so it reaches the user after the same
// wait on both; dates read as ISO text (2003-03-05); doubles as the shortest text that reads back exactly.
constexpr const char* kSession = "SET lock_timeout = 1500; SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 1";
// The server's limit of values in one statement (a 16-bit count in its protocol).
constexpr int kMaxParameters = 65535;

// Maps the server's five-character SQLSTATE to the layer's failure kinds. A missing state and any
// unlisted code give Other.
DbEngineError::Failure failureOf(const char* sqlState)
{
    if (!sqlState)
        return DbEngineError::Failure::Other;
    const std::string_view state(sqlState);
    // unique_violation
    if (state == "23505")
        return DbEngineError::Failure::DuplicateKey;
    // lock_not_available (lock_timeout), deadlock_detected, serialization_failure: another connection's lock
    if (state == "55P03" || state == "40P01" || state == "40001")
        return DbEngineError::Failure::Busy;
    return DbEngineError::Failure::Other;
}

QString serverText(const char* message)
{
    // Trimmed so that the trailing newline libpq puts on its messages stays out of the user's
    // text.
    return QString::fromUtf8(message).trimmed();
}

// Owns a result; PQclear on every path.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The result of a command, or the server's failure as DbEngineError.
Result checked(PGconn* conn, PGresult* raw)
{
    // Wrapped first, so the result is cleared even when a throw follows.
    Result result(raw);
    // A null result means libpq could not run the command at all, so the connection's own message
    // tells why.
    if (!result)
        throw DbEngineError(serverText(PQerrorMessage(conn)), DbEngineError::Failure::Other);
    const ExecStatusType status = PQresultStatus(result.get());
    // Any other status counts as a failure, PGRES_EMPTY_QUERY for an empty statement included.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw DbEngineError(serverText(PQresultErrorMessage(result.get())),
                            failureOf(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)));
    return result;
}

[[noreturn]] void misuse(const char* what)
{
    throw DbEngineError(QString::fromUtf8(what), DbEngineError::Failure::Other);
}

ColumnType typeOf(Oid type)
{
    // bool counts as an integer and numeric as a float, so numeric digits are read through a
    // double.
    switch (type) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return ColumnType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return ColumnType::Float;
    case kBytea:
        return ColumnType::Blob;
    default:
        return ColumnType::Text;
    }
}

// The number at the start of a text, as SQLite reads a text as a number: 0 when there is none.
template <class T>
T leadingNumber(const char* text)
{
    T value{};
    // from_chars leaves value at 0 when no number begins the text. For example, "12abc" gives 12
    // and "abc" gives 0.
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The statement with SQLite's "?" placeholders numbered as the server's "$1", "$2", …; a "?" inside a string
// literal, a quoted identifier or a comment stays as it is. `count` receives the number of placeholders.
std::string numberPlaceholders(const std::string& sql, int& count)
{
    count = 0;
    std::string out;
    out.reserve(sql.size() + 8);
    const size_t n = sql.size();
    // Example: "SELECT ? WHERE a = '?'" becomes "SELECT $1 WHERE a = '?'" with count 1.
    for (size_t i = 0; i < n;) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal or quoted identifier, its quote doubled inside; E'…' also escapes with a backslash.
            const auto wordCharacter = [&](size_t k) {
                return std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '_';
            };
            // Backslashes escape only when the E before the quote begins a word. In "name'…'" the
            // e ends a word, so a backslash there is a plain character.
            const bool backslashes =
                c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !wordCharacter(i - 2));
            size_t j = i + 1;
            while (j < n) {
                if (backslashes && sql[j] == '\\') {
                    // The backslash and the character after it are both skipped, so \' does not
                    // close the literal.
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    // A doubled quote stands for the quote itself and does not end the literal.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            // An unterminated literal runs to the end of the text. The min bounds j, which a
            // backslash jump can push one past n.
            out.append(sql, i, std::min(j, n) - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A -- comment runs to the end of its line; find gives npos when there is no newline,
            // and min turns that into n.
            const size_t end = std::min(sql.find('\n', i), n);
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // The server nests block comments.
            size_t j = i + 2;
            int depth = 1;
            while (j < n && depth > 0) {
                if (sql.compare(j, 2, "/*") == 0) {
                    ++depth;
                    j += 2;
                } else if (sql.compare(j, 2, "*/") == 0) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            out.append(sql, i, std::min(j, n) - i);
            i = j;
        } else if (c == '?') {
            // Placeholders are numbered in order of appearance, starting at $1.
            out += '$' + std::to_string(++count);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

class PgStatement final : public StatementBackend {
public:
    // Each statement is prepared on the server under its own name. The placeholder count sizes
    // values_, which fixes the valid bind indexes at 1..count.
    PgStatement(PGconn* conn, const std::string& sql, std::string name)
        : conn_(conn)
        , name_(std::move(name))
    {
        int count = 0;
        const std::string numbered = numberPlaceholders(sql, count);
        // A preparation error throws from the constructor, so no object ever holds an unprepared
        // name.
        checked(conn_, PQprepare(conn_, name_.c_str(), numbered.c_str(), 0, nullptr));
        values_.resize(static_cast<size_t>(count));
    }
    ~PgStatement() override
    {
        // Inside a failed transaction the server refuses this too; the name is never used again either way.
        PQclear(PQexec(conn_, ("DEALLOCATE " + name_).c_str()));
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // An empty slot is sent as SQL NULL when the statement runs.
    void bindNull(int index) override { slot(index).reset(); }
    // Every value travels as text. PQprepare is given no parameter types, so the server infers
    // each one.
    void bindInt(int index, int value) override { slot(index) = std::to_string(value); }
    void bindInt64(int index, qint64 value) override { slot(index) = std::to_string(value); }
    void bindDouble(int index, double value) override
    {
        // Shortest text that reads back as the same double, whatever the process's locale.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        slot(index) = std::string(buffer, end);
    }
    void bindText(int index, const std::string& utf8) override { slot(index) = utf8; }
    void bindBlob(int index, const void* data, int bytes) override
    {
        // The server's hex form of bytea, so every value travels as text and the server infers each one's type.
        static const char digits[] = "0123456789abcdef";
        // Example: the bytes 0x0A 0xFF become "\x0aff".
        std::string hex = "\\x";
        hex.reserve(2 + 2 * static_cast<size_t>(bytes));
        for (int i = 0; i < bytes; ++i) {
            const auto b = static_cast<const unsigned char*>(data)[i];
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        slot(index) = std::move(hex);
    }

    // The first call runs the statement and later calls step through the same result, with row_
    // starting at -1. After it returns false, any further call throws until reset.
    bool executeStep() override
    {
        if (done_)
            misuse("Statement needs to be reseted");
        if (!result_)
            run();
        ++row_;
        // Example with two rows: the calls return true (row 0), true (row 1), then false.
        if (row_ >= PQntuples(result_.get())) {
            done_ = true;
            return false;
        }
        return true;
    }

    // For commands without rows. The command has already run on the server when the check on
    // returned rows throws.
    int exec() override
    {
        if (done_ || result_)
            misuse("Statement needs to be reseted");
        run();
        done_ = true;
        if (PQntuples(result_.get()) > 0)
            misuse("exec() does not expect results. Use executeStep.");
        // PQcmdTuples gives the affected row count as text, for example "3" for an UPDATE of three
        // rows, and "" for a command that reports none, which gives 0 here.
        const char* changed = PQcmdTuples(result_.get());
        return *changed ? leadingNumber<int>(changed) : 0;
    }

    // Bound values are kept, so the next run reuses them unless they are bound again.
    void reset() override
    {
        result_.reset();
        row_ = -1;
        done_ = false;
    }

    int columnCount() const override { return PQnfields(shape()); }
    const char* columnName(int index) const override
    {
        checkIndex(index);
        return PQfname(shape(), index);
    }
    // Names are compared exactly and case-sensitively, and the server folds unquoted names to
    // lower case. misuse never returns, so no return follows the loop.
    int columnIndex(const char* name) const override
    {
        const PGresult* r = shape();
        for (int i = 0; i < PQnfields(r); ++i)
            if (std::strcmp(PQfname(r, i), name) == 0)
                return i;
        misuse("Unknown column name.");
    }

    ColumnType type(int index) const override
    {
        at(index);
        // NULL is reported before the column's own type, so any NULL cell reads as
        // ColumnType::Null.
        return PQgetisnull(result_.get(), row_, index) ? ColumnType::Null : typeOf(PQftype(result_.get(), index));
    }
    // Truncates the 64-bit value to int.
    int intValue(int index) const override { return static_cast<int>(int64Value(index)); }
    qint64 int64Value(int index) const override
    {
        switch (type(index)) {
        case ColumnType::Null:
            return 0;
        // A float is truncated toward zero, for example "2.9" gives 2.
        case ColumnType::Float:
            return static_cast<qint64>(doubleValue(index));
        default:
            break;
        }
        const char* value = PQgetvalue(result_.get(), row_, index);
        // The server sends booleans as the text "t" or "f".
        if (PQftype(result_.get(), index) == kBool)
            return *value == 't' ? 1 : 0;
        return leadingNumber<qint64>(value);
    }
    double doubleValue(int index) const override
    {
        if (type(index) == ColumnType::Null)
            return 0.0;
        return leadingNumber<double>(PQgetvalue(result_.get(), row_, index));
    }
    const char* text(int index) const override
    {
        at(index);
        // Points into the result, which is freed on reset() or on the next run.
        return PQgetvalue(result_.get(), row_, index); // "" for NULL
    }
    std::string bytes(int index) const override
    {
        if (type(index) == ColumnType::Blob)
            return decoded(index);
        return std::string(PQgetvalue(result_.get(), row_, index),
                           static_cast<size_t>(PQgetlength(result_.get(), row_, index)));
    }
    // For a non-bytea cell this returns the text pointer. For bytea it points into blob_, which
    // changes when another cell is decoded.
    const void* blob(int index) const override
    {
        if (type(index) != ColumnType::Blob)
            return text(index);
        decoded(index);
        return blob_.data();
    }
    int size(int index) const override
    {
        if (type(index) == ColumnType::Blob)
            return static_cast<int>(decoded(index).size());
        return PQgetlength(result_.get(), row_, index);
    }

private:
    std::optional<std::string>& slot(int index)
    {
        // Indexes are 1-based here, while column indexes are 0-based.
        if (index < 1 || index > static_cast<int>(values_.size()))
            misuse("bind or column index out of range");
        // Binding is refused while a result is held, so values cannot change between runs without
        // a reset.
        if (result_)
            misuse("bind on a statement that ran: reset() first");
        return values_[static_cast<size_t>(index - 1)];
    }

    void run()
    {
        std::vector<const char*> values;
        values.reserve(values_.size());
        // The pointers stay valid through PQexecPrepared because values_ is not touched meanwhile,
        // and nullptr sends NULL. All parameters and results use text format.
        for (const auto& v : values_)
            values.push_back(v ? v->c_str() : nullptr);
        row_ = -1;
        result_ = checked(conn_, PQexecPrepared(conn_, name_.c_str(), static_cast<int>(values.size()), values.data(),
                                                nullptr, nullptr, 0));
    }

    // The result's columns: those of the last run, or the prepared statement's before its first run.
    const PGresult* shape() const
    {
        if (result_)
            return result_.get();
        // Fetched once. PQdescribePrepared gives the column names and types without running the
        // statement.
        if (!description_)
            description_ = checked(conn_, PQdescribePrepared(conn_, name_.c_str()));
        return description_.get();
    }

    void checkIndex(int index) const
    {
        if (index < 0 || index >= PQnfields(shape()))
            misuse("Column index out of range.");
    }

    void at(int index) const
    {
        // A current row is needed, which means executeStep last returned true.
        if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get()))
            misuse("No row to get a column from. executeStep() was not called, or returned false.");
        checkIndex(index);
    }

    // A bytea value as its bytes (the server sends it in hex), kept while the statement stays on that value.
    const std::string& decoded(int index) const
    {
        // Only one cell is cached, so calling size() and then blob() on the same cell decodes it
        // once.
        if (blobRow_ != row_ || blobColumn_ != index) {
            size_t length = 0;
            unsigned char* raw = PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row_, index)), &length);
            // PQunescapeBytea returns null when its allocation fails, and the buffer it returns
            // must be freed with PQfreemem.
            if (!raw)
                throw DbEngineError(QStringLiteral("out of memory"), DbEngineError::Failure::Other);
            blob_.assign(reinterpret_cast<const char*>(raw), length);
            PQfreemem(raw);
            blobRow_ = row_;
            blobColumn_ = index;
        }
        return blob_;
    }

    PGconn* conn_;
    std::string name_;
    std::vector<std::optional<std::string>> values_;
    Result result_;
    mutable Result description_;
    int row_ = -1;
    bool done_ = false;
    mutable std::string blob_;
    mutable int blobRow_ = -1;
    mutable int blobColumn_ = -1;
};

class PgConnection final : public ConnectionBackend {
public:
    // Owns conn and finishes it in the destructor.
    PgConnection(PGconn* conn, QString schema)
        : conn_(conn)
        , schema_(std::move(schema))
    {}
    ~PgConnection() override { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<StatementBackend> prepare(const std::string& sql) override
    {
        // Names are numbered per connection ("dovrel_1", "dovrel_2", …), so each prepared name is
        // unique in the session.
        return std::make_unique<PgStatement>(conn_, sql, "dovrel_" + std::to_string(++statements_));
    }

    // PQexec runs several semicolon-separated statements in one call and stops at the first
    // failure, whose error checked then throws. kSession and setUserVersion rely on this.
    void exec(const std::string& sql) override { checked(conn_, PQexec(conn_, sql.c_str())); }

    // Rows are locked as they are written; another connection's lock is waited for up to lock_timeout.
    void beginWrite() override { exec("BEGIN"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

    // Always throws, because a server connection cannot attach a local file.
    void attachReadOnly(const QString& path, const QString&) override
    {
        throw DbError(QStringLiteral("База данных «%1» — локальный файл: на сервере её открывают отдельным "
                                     "подключением только для чтения.")
                          .arg(path));
    }

    // The channel is spliced into LISTEN as a quoted identifier.
    void listen(const QString& channel) override { exec("LISTEN " + quoteIdentifier(channel).toStdString()); }

    void notify(const QString& channel, const QString& payload) override
    {
        // pg_notify takes the channel and payload as values, so both are bound rather than
        // spliced.
        auto q = prepare("SELECT pg_notify(?, ?)");
        q->bindText(1, channel.toStdString());
        q->bindText(2, payload.toStdString());
        q->executeStep();
    }

    int notificationSocket() const override { return PQsocket(conn_); }

    void continueKeys(const QString& table, const QString& keyColumn) override
    {
        const std::string t = quoteIdentifier(table).toStdString();
        const std::string k = quoteIdentifier(keyColumn).toStdString();
        // Moves the key sequence so the next generated key is max + 1, for example 42 after keys
        // up to 41, or 1 for an empty table. The false argument makes that the very next value.
        // The table is bound quoted and the column as given.
        auto q = prepare("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(max(" + k + "), 0) + 1 FROM " +
                         t + "), false)");
        q->bindText(1, t);
        q->bindText(2, keyColumn.toStdString());
        q->executeStep();
    }

    QStringList takeNotifications() override
    {
        QStringList out;
        // PQconsumeInput reads what has arrived without blocking. Notifications are queued only
        // after it runs.
        if (PQconsumeInput(conn_) == 0)
            throw DbEngineError(serverText(PQerrorMessage(conn_)), DbEngineError::Failure::Other);
        const int self = PQbackendPID(conn_);
        while (PGnotify* n = PQnotifies(conn_)) {
            // Notifications from this same session are dropped, so a connection does not hear its
            // own notify. Only the payload is kept.
            if (n->be_pid != self)
                out << QString::fromUtf8(n->extra);
            PQfreemem(n);
        }
        return out;
    }

    int userVersion() override
    {
        // 0 when the table is missing. An empty table gives a NULL max, which intValue also reads
        // as 0.
        if (!tableExists(QStringLiteral("user_version"), schema_))
            return 0;
        auto q = prepare("SELECT max(version) FROM user_version");
        return q->executeStep() ? q->intValue(0) : 0;
    }

    void setUserVersion(int version) override
    {
        // The table is replaced with a single row, and the version is spliced in as the decimal
        // digits of an int.
        exec("CREATE TABLE IF NOT EXISTS user_version (version integer NOT NULL); DELETE FROM user_version; "
             "INSERT INTO user_version VALUES (" +
             std::to_string(version) + ")");
    }

    bool tableExists(const QString& table, const QString& schema) override
    {
        // Names are compared without letter case, so "Users" matches "users".
        auto q = prepare("SELECT count(*) FROM information_schema.tables WHERE table_schema = ? "
                         "AND lower(table_name) = lower(?)");
        q->bindText(1, own(schema));
        q->bindText(2, table.toStdString());
        return q->executeStep() && q->intValue(0) > 0;
    }

    std::vector<TableColumn> tableColumns(const QString& table, const QString& schema) override
    {
        // Data types come back upper-cased, for example "INTEGER" or "CHARACTER VARYING", in
        // column order.
        auto q = prepare("SELECT column_name, upper(data_type) FROM information_schema.columns "
                         "WHERE table_schema = ? AND lower(table_name) = lower(?) ORDER BY ordinal_position");
        q->bindText(1, own(schema));
        q->bindText(2, table.toStdString());
        std::vector<TableColumn> out;
        while (q->executeStep())
            out.push_back({QString::fromUtf8(q->text(0)), QString::fromUtf8(q->text(1))});
        return out;
    }

    QString autoIncrementKey() const override
    {
        return QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }

    int maxParameters() override { return kMaxParameters; }

    // ru_icu is the collation prepareSchema creates, found through the search_path set there.
    QString noCase(const QString& expression) const override { return expression + QStringLiteral(" COLLATE ru_icu"); }

private:
    // "main", the name callers give the database they opened, is the connection's own schema here.
    std::string own(const QString& schema) const
    {
        // Example: own("main") gives the connection's schema, and any other name is passed as it
        // is.
        return (schema == QLatin1String("main") ? schema_ : schema).toStdString();
    }

    PGconn* conn_;
    QString schema_;
    int statements_ = 0;
};

// Installed right after connecting.
void ignoreNotice(void*, const char*)
{
    // The server's notices ("relation already exists, skipping") are not for the user, and nothing is logged.
}

QString serverName(const ServerSettings& s)
{
    // Example: an empty host with port 5433 gives "localhost:5433", and port 0 gives the host
    // alone.
    const QString host = s.host.isEmpty() ? QStringLiteral("localhost") : s.host;
    return s.port > 0 ? QStringLiteral("%1:%2").arg(host).arg(s.port) : host;
}

// Why a connection failed, in the user's words: the server did not answer, or it answered and refused the login.
[[noreturn]] void connectFailed(PGconn* conn, const ServerSettings& s, const char* const* keys,
                                const char* const* values)
{
    // Both are read before PQfinish frees conn.
    const QString detail = serverText(PQerrorMessage(conn));
    const bool needsPassword = PQconnectionNeedsPassword(conn);
    PQfinish(conn);
    // The ping uses the same parameters, with the password already removed by the caller. It tells
    // an unreachable server from a refusal; PQPING_OK and PQPING_REJECT fall through to the login
    // messages.
    switch (PQpingParams(keys, values, 0)) {
    case PQPING_NO_RESPONSE:
        throw DbError(QStringLiteral("Сервер баз данных %1 недоступен. Проверьте адрес и порт сервера и подключение "
                                     "к сети, затем выберите базу данных снова.\n%2")
                          .arg(serverName(s), detail));
    case PQPING_NO_ATTEMPT:
        throw DbError(
            QStringLiteral("Настройки подключения к серверу баз данных %1 неверны.\n%2").arg(serverName(s), detail));
    default:
        break;
    }
    if (needsPassword)
        throw DbPasswordNeeded(
            QStringLiteral("Сервер баз данных %1 требует пароль пользователя «%2». Введите пароль или "
                           "запишите его в файл паролей (~/.pgpass).")
                .arg(serverName(s), s.user));
    throw DbError(QStringLiteral("Сервер баз данных %1 отказал во входе пользователю «%2» в базу данных «%3». "
                                 "Проверьте имя пользователя, пароль и права на сервере.\n%4")
                      .arg(serverName(s), s.user, s.database, detail));
}

// The schema and the collation that noCase() names, made when missing (a read-only connection makes nothing).
void prepareSchema(PgConnection& c, const QString& schema, Connection::Mode mode)
{
    // Safe to splice, because openPostgres has checked that the schema is an identifier.
    const std::string quoted = quoteIdentifier(schema).toStdString();
    if (mode != Connection::Mode::ReadOnly) {
        // Both are looked up first, so a CREATE runs only when one of them is missing.
        auto q = c.prepare("SELECT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = ?), "
                           "EXISTS (SELECT 1 FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace "
                           "WHERE n.nspname = ? AND c.collname = 'ru_icu')");
        q->bindText(1, schema.toStdString());
        q->bindText(2, schema.toStdString());
        q->executeStep();
        const bool hasSchema = q->intValue(0) != 0;
        const bool hasCollation = q->intValue(1) != 0;
        // Releases the statement, which deallocates it on the server, before the execs that
        // follow.
        q.reset();
        if (!hasSchema)
            c.exec("CREATE SCHEMA IF NOT EXISTS " + quoted);
        // Russian order, ё beside е, Cyrillic before Latin; letter case ignored in comparisons too (level 2,
        // hence not deterministic), as NOCASE compares on a file.
        if (!hasCollation)
            c.exec("CREATE COLLATION IF NOT EXISTS " + quoted +
                   ".ru_icu (provider = icu, locale = 'ru-RU-u-ks-level2', deterministic = false)");
    }
    // Unqualified names, user_version and ru_icu among them, then resolve in this schema.
    c.exec("SET search_path TO " + quoted);
    // Every later transaction defaults to read only, so any write fails at the server.
    if (mode == Connection::Mode::ReadOnly)
        c.exec("SET default_transaction_read_only = on");
}

} // namespace

std::unique_ptr<ConnectionBackend> openPostgres(const ServerSettings& settings, Connection::Mode mode,
                                                const QString& password)
{
    // Checked because the schema is spliced into SQL text later.
    if (!isIdentifier(settings.schema))
        throw DbError(QStringLiteral("Недопустимое имя схемы: %1").arg(settings.schema));
    const std::string host = settings.host.toStdString();
    const std::string port = settings.port > 0 ? std::to_string(settings.port) : std::string();
    const std::string database = settings.database.toStdString();
    const std::string user = settings.user.toStdString();
    const std::string sslmode = settings.sslmode.isEmpty() ? std::string("prefer") : settings.sslmode.toStdString();
    const std::string service = settings.service.toStdString();
    // Held in a QByteArray so its bytes can be overwritten once the connection is made.
    QByteArray secret = password.toUtf8();

    // Empty settings are left to libpq's defaults, its environment and the service file. The password, when
    // given, goes last so that the ping below can leave it out.
    std::vector<const char*> keys;
    std::vector<const char*> values;
    // The pointers refer to the local strings above, which outlive every use of the arrays; empty
    // values add no key.
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) {
            keys.push_back(key);
            values.push_back(value.c_str());
        }
    };
    add("service", service);
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("sslmode", sslmode);
    // UTF8 matches the conversions toStdString and fromUtf8 used throughout. connect_timeout is in
    // seconds.
    keys.insert(keys.end(), {"client_encoding", "application_name", "connect_timeout"});
    values.insert(values.end(), {"UTF8", "Dovrel", "10"});
    if (!secret.isEmpty()) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    // PQconnectdbParams needs both arrays to end with a null.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // With expand_dbname set to 0, dbname is taken literally and not parsed as a connection
    // string.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!secret.isEmpty()) {
        secret.fill('\0');
        // The password pair sits just before the terminator, so nulling it turns it into the
        // terminator and leaves the password out of the ping in connectFailed.
        keys[keys.size() - 2] = nullptr;
        values[values.size() - 2] = nullptr;
    }
    if (!conn)
        throw DbError(QStringLiteral("Не хватает памяти для подключения к серверу баз данных."));
    // connectFailed frees conn and always throws.
    if (PQstatus(conn) != CONNECTION_OK)
        connectFailed(conn, settings, keys.data(), values.data());
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);

    auto connection = std::make_unique<PgConnection>(conn, settings.schema);
    // The session settings come before prepareSchema, so its statements already run under
    // lock_timeout.
    connection->exec(kSession);
    prepareSchema(*connection, settings.schema, mode);
    return connection;
}

} // namespace dovrel::backend
