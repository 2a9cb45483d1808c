// The PostgreSQL back end: libpq's C interface, with the server's failures turned into DbEngineError.
#include "PostgresBackend.h"

#include "DataServer.h"
#include "ServerFailure.h"

#include <QFileInfo>

#include <libpq-fe.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace dovrel::backend {

namespace {

// Type oids of the server's built-in types (fixed in its catalogue).
constexpr Oid kBool = 16;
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
    // insufficient_privilege
    if (state == "42501")
        return DbEngineError::Failure::NoRights;
    return DbEngineError::Failure::Other;
}

QString serverText(const char* message)
{
    return QString::fromUtf8(message).trimmed();
}

// Owns a result; PQclear on every path.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Whether a statement only reads (or sets the session up) and may be run again on a new connection whatever
// became of it on the old one.
bool repeatable(const std::string& sql)
{
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
        ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return word == "SELECT" || word == "SHOW" || word == "SET" || word == "LISTEN" || word == "DEALLOCATE" ||
           word == "BEGIN" || word == "ROLLBACK";
}

[[noreturn]] void misuse(const char* what)
{
    throw DbEngineError(QString::fromUtf8(what), DbEngineError::Failure::Other);
}

ColumnType typeOf(Oid type)
{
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
    for (size_t i = 0; i < n;) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal or quoted identifier, its quote doubled inside; E'…' also escapes with a backslash.
            const auto wordCharacter = [&](size_t k) {
                return std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '_';
            };
            const bool backslashes =
                c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !wordCharacter(i - 2));
            size_t j = i + 1;
            while (j < n) {
                if (backslashes && sql[j] == '\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.append(sql, i, std::min(j, n) - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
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
            out += '$' + std::to_string(++count);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

class PgConnection;

class PgStatement final : public StatementBackend {
public:
    PgStatement(PgConnection& owner, const std::string& sql, std::string name);
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bindNull(int index) override { slot(index).reset(); }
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
        std::string hex = "\\x";
        hex.reserve(2 + 2 * static_cast<size_t>(bytes));
        for (int i = 0; i < bytes; ++i) {
            const auto b = static_cast<const unsigned char*>(data)[i];
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        slot(index) = std::move(hex);
    }

    bool executeStep() override
    {
        if (done_)
            misuse("Statement needs to be reseted");
        if (!result_)
            run();
        ++row_;
        if (row_ >= PQntuples(result_.get())) {
            done_ = true;
            return false;
        }
        return true;
    }

    int exec() override
    {
        if (done_ || result_)
            misuse("Statement needs to be reseted");
        run();
        done_ = true;
        if (PQntuples(result_.get()) > 0)
            misuse("exec() does not expect results. Use executeStep.");
        const char* changed = PQcmdTuples(result_.get());
        return *changed ? leadingNumber<int>(changed) : 0;
    }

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
        return PQgetisnull(result_.get(), row_, index) ? ColumnType::Null : typeOf(PQftype(result_.get(), index));
    }
    int intValue(int index) const override { return static_cast<int>(int64Value(index)); }
    qint64 int64Value(int index) const override
    {
        switch (type(index)) {
        case ColumnType::Null:
            return 0;
        case ColumnType::Float:
            return static_cast<qint64>(doubleValue(index));
        default:
            break;
        }
        const char* value = PQgetvalue(result_.get(), row_, index);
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
        return PQgetvalue(result_.get(), row_, index); // "" for NULL
    }
    std::string bytes(int index) const override
    {
        if (type(index) == ColumnType::Blob)
            return decoded(index);
        return std::string(PQgetvalue(result_.get(), row_, index),
                           static_cast<size_t>(PQgetlength(result_.get(), row_, index)));
    }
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
        if (index < 1 || index > static_cast<int>(values_.size()))
            misuse("bind or column index out of range");
        if (result_)
            misuse("bind on a statement that ran: reset() first");
        return values_[static_cast<size_t>(index - 1)];
    }

    void run();
    // Prepared on the connection as it is now: again after a reconnect, which forgets prepared statements.
    void prepared() const;

    // The result's columns: those of the last run, or the prepared statement's before its first run.
    const PGresult* shape() const;

    void checkIndex(int index) const
    {
        if (index < 0 || index >= PQnfields(shape()))
            misuse("Column index out of range.");
    }

    void at(int index) const
    {
        if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get()))
            misuse("No row to get a column from. executeStep() was not called, or returned false.");
        checkIndex(index);
    }

    // A bytea value as its bytes (the server sends it in hex), kept while the statement stays on that value.
    const std::string& decoded(int index) const
    {
        if (blobRow_ != row_ || blobColumn_ != index) {
            size_t length = 0;
            unsigned char* raw = PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row_, index)), &length);
            if (!raw)
                throw DbEngineError(QStringLiteral("out of memory"), DbEngineError::Failure::Other);
            blob_.assign(reinterpret_cast<const char*>(raw), length);
            PQfreemem(raw);
            blobRow_ = row_;
            blobColumn_ = index;
        }
        return blob_;
    }

    PgConnection& owner_;
    std::string sql_; // with the server's numbered placeholders
    std::string name_;
    bool repeatable_;
    mutable int generation_ = -1; // the connection's generation it was prepared in; -1 not yet
    std::vector<std::optional<std::string>> values_;
    Result result_;
    mutable Result description_;
    int row_ = -1;
    bool done_ = false;
    mutable std::string blob_;
    mutable int blobRow_ = -1;
    mutable int blobColumn_ = -1;
};

// A server connection that outlives the server's restarts: a broken connection is noticed before the next statement
// (or by the statement it breaks, DbConnectionLost) and is then made again with libpq's reset, at most every so
// often while the server stays away. A new connection forgets the session's settings, the channels listened to and
// the prepared statements: the first two are set again at once, statements are prepared again when next run.
class PgConnection final : public ConnectionBackend {
public:
    PgConnection(PGconn* conn, QString schema, Connection::Mode mode, QString server)
        : conn_(conn)
        , schema_(std::move(schema))
        , mode_(mode)
        , server_(std::move(server))
    {}
    ~PgConnection() override { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<StatementBackend> prepare(const std::string& sql) override
    {
        return std::make_unique<PgStatement>(*this, sql, "dovrel_" + std::to_string(++statements_));
    }

    void exec(const std::string& sql) override { run(sql, [&] { return PQexec(conn_, sql.c_str()); }); }

    // Rows are locked as they are written; another connection's lock is waited for up to lock_timeout.
    void beginWrite() override
    {
        exec("BEGIN");
        inTransaction_ = true;
    }
    void commit() override
    {
        committing_ = true;
        struct Done {
            PgConnection& c;
            ~Done() { c.committing_ = false; }
        } done{*this};
        exec("COMMIT");
        inTransaction_ = false;
        ++changes_;
    }
    void rollback() override
    {
        // A transaction on a connection that broke is gone with it.
        if (lost_) {
            inTransaction_ = false;
            return;
        }
        inTransaction_ = false;
        exec("ROLLBACK");
    }

    bool reconnect() override
    {
        if (!lost_ && PQstatus(conn_) == CONNECTION_OK && PQconsumeInput(conn_) != 0 &&
            PQstatus(conn_) == CONNECTION_OK)
            return true;
        lost_ = true;
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) {
            lastDetail_ = serverText(PQerrorMessage(conn_));
            return false;
        }
        lost_ = false;
        inTransaction_ = false;
        ++generation_;
        setUpSession();
        for (const std::string& channel : channels_)
            run("LISTEN " + channel, [&] { return PQexec(conn_, ("LISTEN " + channel).c_str()); });
        if (reconnected_)
            reconnected_();
        return true;
    }
    bool connected() const override { return !lost_; }
    int committedChanges() const override { return changes_; }
    void onReconnect(std::function<void()> hook) override { reconnected_ = std::move(hook); }

    // The session as this back end expects it, on a new connection and after each reconnect.
    void setUpSession()
    {
        exec(kSession);
        exec("SET search_path TO " + quoteIdentifier(schema_).toStdString());
        if (mode_ == Connection::Mode::ReadOnly)
            exec("SET default_transaction_read_only = on");
    }

    // Runs one libpq call that sends `sql` (or a prepared statement of it): on a connection that is known to work,
    // after a reconnect when it broke off meanwhile. The result, or the server's failure as DbEngineError, or a
    // connection lost as DbConnectionLost.
    template <class Call>
    Result run(const std::string& sql, Call&& call, bool repeatableStatement = false)
    {
        usable();
        Result result(call());
        for (bool again = true;; again = false) {
            if (result) {
                const ExecStatusType status = PQresultStatus(result.get());
                if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                    if (!inTransaction_ && !repeatableStatement && !repeatable(sql))
                        ++changes_;
                    return result;
                }
            }
            if (PQstatus(conn_) != CONNECTION_BAD)
                break;
            // Outside a transaction a read, or anything the server refused before it ended the connection, runs
            // once more on a new one: the server's goodbye to an idle connection may wait unread in front of it.
            const bool safe = !inTransaction_ && !committing_ &&
                              (repeatableStatement || repeatable(sql) || endedBefore(result.get()));
            if (!again || !safe || !reconnect())
                broke(result.get(), repeatableStatement || repeatable(sql));
            result.reset(call());
        }
        if (!result)
            throw DbEngineError(serverText(PQerrorMessage(conn_)), DbEngineError::Failure::Other);
        throw DbEngineError(serverText(PQresultErrorMessage(result.get())),
                            failureOf(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)));
    }

    PGconn* handle() const { return conn_; }
    int generation() const { return generation_; }
    void attachReadOnly(const QString& path, const QString&) override
    {
        throw DbError(QStringLiteral("База данных «%1» — локальный файл: на сервере её открывают отдельным "
                                     "подключением только для чтения.")
                          .arg(path));
    }

    void listen(const QString& channel) override
    {
        const std::string quoted = quoteIdentifier(channel).toStdString();
        exec("LISTEN " + quoted);
        if (std::find(channels_.begin(), channels_.end(), quoted) == channels_.end())
            channels_.push_back(quoted);
    }

    void notify(const QString& channel, const QString& payload) override
    {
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
        auto q = prepare("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(max(" + k + "), 0) + 1 FROM " +
                         t + "), false)");
        q->bindText(1, t);
        q->bindText(2, keyColumn.toStdString());
        q->executeStep();
    }

    QStringList takeNotifications() override
    {
        QStringList out;
        if (lost_)
            throw connectionLost(server_, lastDetail_, false);
        if (PQconsumeInput(conn_) == 0 || PQstatus(conn_) == CONNECTION_BAD)
            broke(nullptr, true);
        const int self = PQbackendPID(conn_);
        while (PGnotify* n = PQnotifies(conn_)) {
            if (n->be_pid != self)
                out << QString::fromUtf8(n->extra);
            PQfreemem(n);
        }
        return out;
    }

    int userVersion() override
    {
        if (!tableExists(QStringLiteral("user_version"), schema_))
            return 0;
        auto q = prepare("SELECT max(version) FROM user_version");
        return q->executeStep() ? q->intValue(0) : 0;
    }

    void setUserVersion(int version) override
    {
        exec("CREATE TABLE IF NOT EXISTS user_version (version integer NOT NULL); DELETE FROM user_version; "
             "INSERT INTO user_version VALUES (" +
             std::to_string(version) + ")");
    }

    bool tableExists(const QString& table, const QString& schema) override
    {
        auto q = prepare("SELECT count(*) FROM information_schema.tables WHERE table_schema = ? "
                         "AND lower(table_name) = lower(?)");
        q->bindText(1, own(schema));
        q->bindText(2, table.toStdString());
        return q->executeStep() && q->intValue(0) > 0;
    }

    std::vector<TableColumn> tableColumns(const QString& table, const QString& schema) override
    {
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

    QString noCase(const QString& expression) const override { return expression + QStringLiteral(" COLLATE ru_icu"); }

private:
    // "main", the name callers give the database they opened, is the connection's own schema here.
    std::string own(const QString& schema) const
    {
        return (schema == QLatin1String("main") ? schema_ : schema).toStdString();
    }

    // Before a statement: a connection the server closed while it was idle (a stop, a restart) is made again, so the
    // statement runs on the new one. Inside a transaction that cannot be: the transaction went with the connection.
    void usable()
    {
        if (!lost_ && !inTransaction_ && PQstatus(conn_) == CONNECTION_OK) {
            // Reads what the server sent meanwhile without waiting: its goodbye, or notices (kept for
            // takeNotifications).
            if (PQconsumeInput(conn_) != 0 && PQstatus(conn_) == CONNECTION_OK)
                return;
            lastDetail_ = serverText(PQerrorMessage(conn_));
            lost_ = true;
        }
        if (!lost_ && PQstatus(conn_) == CONNECTION_OK)
            return;
        lost_ = true;
        if (inTransaction_ || !reconnect())
            throw connectionLost(server_, lastDetail_, false);
    }

    // The connection broke off during a statement. Whatever was sent is gone unless it may have committed: a COMMIT,
    // or a change outside a transaction that the server did not refuse before it ended the connection (it ends
    // idle connections with an administrator's shutdown, a crash or a start-up).
    // The server ended the connection (a shutdown, a crash, a start-up) before it took the statement.
    static bool endedBefore(const PGresult* result)
    {
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        return state && std::string_view(state).substr(0, 3) == "57P";
    }

    [[noreturn]] void broke(const PGresult* result, bool repeatableStatement)
    {
        const bool mayHaveCommitted =
            !endedBefore(result) && (committing_ || (!inTransaction_ && !repeatableStatement));
        lastDetail_ = serverText(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
        if (lastDetail_.isEmpty())
            lastDetail_ = serverText(PQerrorMessage(conn_));
        lost_ = true;
        inTransaction_ = false;
        throw connectionLost(server_, lastDetail_, mayHaveCommitted);
    }

    PGconn* conn_;
    QString schema_;
    Connection::Mode mode_;
    QString server_; // host:port, for messages
    int statements_ = 0;
    int generation_ = 0;
    int changes_ = 0;
    bool lost_ = false;
    bool inTransaction_ = false;
    bool committing_ = false;
    QString lastDetail_;
    std::vector<std::string> channels_;
    std::function<void()> reconnected_;
};

// --- PgStatement, which runs through its connection -------------------------------------------------------------

PgStatement::PgStatement(PgConnection& owner, const std::string& sql, std::string name)
    : owner_(owner)
    , name_(std::move(name))
    , repeatable_(repeatable(sql))
{
    int count = 0;
    sql_ = numberPlaceholders(sql, count);
    values_.resize(static_cast<size_t>(count));
    prepared();
}

PgStatement::~PgStatement()
{
    // Inside a failed transaction the server refuses this too; the name is never used again either way. A statement
    // of an earlier connection is not on the server any more.
    if (generation_ == owner_.generation() && owner_.connected())
        PQclear(PQexec(owner_.handle(), ("DEALLOCATE " + name_).c_str()));
}

void PgStatement::prepared() const
{
    if (generation_ == owner_.generation() && owner_.connected())
        return;
    owner_.run(sql_, [&] { return PQprepare(owner_.handle(), name_.c_str(), sql_.c_str(), 0, nullptr); }, true);
    generation_ = owner_.generation();
    description_.reset();
}

void PgStatement::run()
{
    prepared();
    std::vector<const char*> values;
    values.reserve(values_.size());
    for (const auto& v : values_)
        values.push_back(v ? v->c_str() : nullptr);
    row_ = -1;
    const int generation = owner_.generation();
    result_ = owner_.run(
        sql_,
        [&] {
            // A reconnect before the statement forgot it: prepared again on the new connection first.
            if (generation != owner_.generation()) {
                Result again(PQprepare(owner_.handle(), name_.c_str(), sql_.c_str(), 0, nullptr));
                if (!again || PQresultStatus(again.get()) != PGRES_COMMAND_OK)
                    return again.release();
                generation_ = owner_.generation();
                description_.reset();
            }
            return PQexecPrepared(owner_.handle(), name_.c_str(), static_cast<int>(values.size()), values.data(),
                                  nullptr, nullptr, 0);
        },
        repeatable_);
}

const PGresult* PgStatement::shape() const
{
    if (result_)
        return result_.get();
    if (!description_) {
        prepared();
        description_ = owner_.run(
            sql_, [&] { return PQdescribePrepared(owner_.handle(), name_.c_str()); }, true);
    }
    return description_.get();
}

void ignoreNotice(void*, const char*)
{
    // The server's notices ("relation already exists, skipping") are not for the user, and nothing is logged.
}

QString serverName(const ServerSettings& s)
{
    const QString host = s.host.isEmpty() ? QStringLiteral("localhost") : s.host;
    return s.port > 0 ? QStringLiteral("%1:%2").arg(host).arg(s.port) : host;
}

// Why a connection failed, in the user's words (ServerFailure.h).
[[noreturn]] void connectFailed(PGconn* conn, const ServerSettings& s, const char* const* keys,
                                const char* const* values)
{
    ConnectFailure f;
    f.detail = serverText(PQerrorMessage(conn));
    f.needsPassword = PQconnectionNeedsPassword(conn);
    PQfinish(conn);
    f.server = serverName(s);
    f.user = s.user;
    f.database = s.database;
    f.sslmode = s.sslmode.isEmpty() ? defaultSslMode(s.sslrootcert) : s.sslmode;
    f.rootCertificate = rootCertificatePath(s.sslrootcert);
    f.rootCertificateExists = QFileInfo(f.rootCertificate).isFile();
    switch (PQpingParams(keys, values, 0)) {
    case PQPING_OK:
        f.ping = ConnectFailure::Ping::Answered;
        break;
    case PQPING_REJECT:
        f.ping = ConnectFailure::Ping::Rejecting;
        break;
    case PQPING_NO_RESPONSE:
        f.ping = ConnectFailure::Ping::NoResponse;
        break;
    case PQPING_NO_ATTEMPT:
        f.ping = ConnectFailure::Ping::NoAttempt;
        break;
    }
    throwConnectFailure(f);
}

// The schema and the collation that noCase() names, made when missing (a read-only connection makes nothing).
void prepareSchema(PgConnection& c, const ServerSettings& s, Connection::Mode mode)
{
    if (mode == Connection::Mode::ReadOnly)
        return;
    const QString& schema = s.schema;
    const std::string quoted = quoteIdentifier(schema).toStdString();
    try {
        auto q = c.prepare("SELECT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = ?), "
                           "EXISTS (SELECT 1 FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace "
                           "WHERE n.nspname = ? AND c.collname = 'ru_icu')");
        q->bindText(1, schema.toStdString());
        q->bindText(2, schema.toStdString());
        q->executeStep();
        const bool hasSchema = q->intValue(0) != 0;
        const bool hasCollation = q->intValue(1) != 0;
        q.reset();
        if (!hasSchema)
            c.exec("CREATE SCHEMA IF NOT EXISTS " + quoted);
        // Russian order, ё beside е, Cyrillic before Latin; letter case ignored in comparisons too (level 2,
        // hence not deterministic), as NOCASE compares on a file.
        if (!hasCollation)
            c.exec("CREATE COLLATION IF NOT EXISTS " + quoted +
                   ".ru_icu (provider = icu, locale = 'ru-RU-u-ks-level2', deterministic = false)");
    } catch (const DbEngineError& e) {
        if (e.failure() != DbEngineError::Failure::NoRights)
            throw;
        throw DbServerError(DbServerError::Cause::NoRights,
                            QStringLiteral("У пользователя «%1» нет прав создать схему «%2» в базе данных «%3» "
                                           "сервера %4. Права выдаёт администратор сервера.")
                                .arg(s.user, schema, s.database, serverName(s)),
                            e.message());
    }
}

} // namespace

int libpqMajorVersion()
{
    return PQlibVersion() / 10000;
}

std::unique_ptr<ConnectionBackend> openPostgres(const ServerSettings& settings, Connection::Mode mode,
                                                const QString& password)
{
    if (!isIdentifier(settings.schema))
        throw DbError(QStringLiteral("Недопустимое имя схемы: %1").arg(settings.schema));
    const std::string host = settings.host.toStdString();
    const std::string port = settings.port > 0 ? std::to_string(settings.port) : std::string();
    const std::string database = settings.database.toStdString();
    const std::string user = settings.user.toStdString();
    const std::string sslmode =
        (settings.sslmode.isEmpty() ? defaultSslMode(settings.sslrootcert) : settings.sslmode).toStdString();
    const std::string sslrootcert = settings.sslrootcert.toStdString();
    const std::string service = settings.service.toStdString();
    QByteArray secret = password.toUtf8();

    // Empty settings are left to libpq's defaults, its environment and the service file. The password, when
    // given, goes last so that the ping below can leave it out.
    std::vector<const char*> keys;
    std::vector<const char*> values;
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
    add("sslrootcert", sslrootcert);
    keys.insert(keys.end(), {"client_encoding", "application_name", "connect_timeout"});
    values.insert(values.end(), {"UTF8", "Dovrel", "10"});
    if (!secret.isEmpty()) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!secret.isEmpty()) {
        secret.fill('\0');
        keys[keys.size() - 2] = nullptr;
        values[values.size() - 2] = nullptr;
    }
    if (!conn)
        throw DbError(QStringLiteral("Не хватает памяти для подключения к серверу баз данных."));
    if (PQstatus(conn) != CONNECTION_OK)
        connectFailed(conn, settings, keys.data(), values.data());
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);

    auto connection = std::make_unique<PgConnection>(conn, settings.schema, mode, serverName(settings));
    connection->setUpSession();
    prepareSchema(*connection, settings, mode);
    return connection;
}

} // namespace dovrel::backend
