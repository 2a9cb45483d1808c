// The database layer on both back ends: every test of Database runs once on an SQLite file and once in a schema of
// the private PostgreSQL cluster (skipped, saying why, when no cluster runs).
#include "Database.h"
#include "Dialogs.h"
#include "SchemaUpgrade.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace dovrel;

namespace {

// The back end a parameterised test runs on: an SQLite file or a schema on the PostgreSQL test
// server.
enum class Engine { File, Server };

// Each TEST_P below runs once per Engine; on Server, SetUp gets a schema or skips the test, and
// TearDown drops that schema so the next test starts empty.
class Database : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Server) {
            QString why;
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // A parameterised test's name reads "Name/Server", so the part before the slash names
            // the schema.
            server_ = test::testServer(QString::fromLatin1(info->name()).section(QLatin1Char('/'), 0, 0), &why);
            if (!server_)
                GTEST_SKIP() << why.toStdString();
        }
    }
    void TearDown() override
    {
        // server_ is set only when SetUp obtained a schema, so a skipped test drops nothing.
        if (server_)
            test::dropSchema(*server_);
    }

    // A new connection to the test's own database at each call.
    std::unique_ptr<Connection> open(Connection::Mode mode = Connection::Mode::Create)
    {
        // Each call opens a separate connection; on File every one goes to DB/t.db, so two
        // connections share data as they do on the server.
        if (server_)
            return std::make_unique<Connection>(*server_, mode);
        return std::make_unique<Connection>(folder_.file(QStringLiteral("DB/t.db")), mode);
    }

    // Kept on both engines: the content test puts its SQLite file here even on Server.
    test::TempProgramFolder folder_;
    std::optional<ServerSettings> server_;
};

INSTANTIATE_TEST_SUITE_P(Engines, Database, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return info.param == Engine::File ? "File" : "Server"; });

// Takes the statement by value, so callers move a prepared one in, and collects the first column
// of each row as text.
QStringList texts(Statement q)
{
    QStringList out;
    while (q.executeStep())
        out << columnText(q.getColumn(0));
    return out;
}

// The one prepared INSERT is reset before each row so it can be bound and run again.
void insertNames(Connection& db, const QStringList& names)
{
    db.exec(QStringLiteral("CREATE TABLE t (name TEXT)"));
    auto ins = db.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
    for (const QString& n : names) {
        ins.reset();
        bindText(ins, 1, n);
        ins.exec();
    }
}

TEST_P(Database, NoCaseOrdersRussianNamesIgnoringCase)
{
    auto db = open();
    insertNames(*db, {"яков", "Ёлкин", "алексеев", "Борисов", "ежов", "Adams", "Жуков", "ЯКОВЛЕВ"});
    // Case is ignored and Ё follows Е (ежов, Ёлкин, Жуков); "яков" precedes "ЯКОВЛЕВ" as its
    // prefix, and the Latin "Adams" comes after every Cyrillic name.
    const QStringList expected{QStringLiteral("алексеев"), QStringLiteral("Борисов"), QStringLiteral("ежов"),
                               QStringLiteral("Ёлкин"),    QStringLiteral("Жуков"),   QStringLiteral("яков"),
                               QStringLiteral("ЯКОВЛЕВ"),  QStringLiteral("Adams")};
    // noCase yields the engine's expression for comparing the column without regard to case.
    EXPECT_EQ(texts(db->prepare(QStringLiteral("SELECT name FROM t ORDER BY %1").arg(db->noCase("name")))), expected);
    EXPECT_EQ(compareNoCase(QStringLiteral("ИВАНОВ"), QStringLiteral("иванов")), 0);
    // Compared without regard to letter case too, as the catalogue looks for a database name.
    auto same = db->prepare(QStringLiteral("SELECT name FROM t WHERE %1 = ?").arg(db->noCase("name")));
    // Only "яков" equals "ЯКОВ" ignoring case; the longer "ЯКОВЛЕВ" does not match.
    bindText(same, 1, QStringLiteral("ЯКОВ"));
    EXPECT_EQ(texts(std::move(same)), QStringList{QStringLiteral("яков")});
}

// The engine's order of many names is the order compareNoCase gives (the list's own sort and the engine's agree).
TEST_P(Database, EngineOrderIsCompareNoCase)
{
    // 25 surnames times 3 first names give 75 names mixing ё and е, hyphen and space, Latin
    // letters and the hard and soft signs.
    QStringList names;
    for (const char* surname :
         {"Фёдоров",     "Федоров", "Семёнов", "Семенова", "Ёлкин", "Елкина", "ёжиков", "Ежов",  "Эйзен",
          "Юдин",        "Яковлев", "Щукин",   "Шубин",    "Цой",   "Adams",  "adler",  "Zorin", "Иванов-Петров",
          "Иванов Петр", "Иванова", "ИВАНОВ",  "Ильин",    "Йодко", "Ъ",      "Ь"})
        for (const char* name : {" Пётр", " анна", " Олег"})
            names << QString::fromUtf8(surname) + QString::fromUtf8(name);
    std::reverse(names.begin(), names.end());
    auto db = open();
    insertNames(*db, names);
    const QStringList got =
        texts(db->prepare(QStringLiteral("SELECT name FROM t ORDER BY %1").arg(db->noCase("name"))));
    ASSERT_EQ(got.size(), names.size());
    // Each neighbouring pair must be in order by compareNoCase, so the engine's ORDER BY and the
    // C++ comparison agree on all 75.
    for (int i = 1; i < got.size(); ++i)
        EXPECT_LE(compareNoCase(got[i - 1], got[i]), 0) << got[i - 1].toStdString() << " / " << got[i].toStdString();
}

TEST_P(Database, PlaceholdersInsideLiteralsIdentifiersAndCommentsStay)
{
    auto db = open();
    // Only the two bare ? are placeholders; the rest sit in literals, a quoted identifier and
    // comments, hence four columns and binds at 1 and 2.
    auto q = db->prepare(QStringLiteral("SELECT '?' AS a, 'it''s ?' AS b, ? AS \"why?\" /* ? */, ? -- ?\n"));
    EXPECT_EQ(q.getColumnCount(), 4);
    q.bind(1, "первый");
    q.bind(2, "второй");
    ASSERT_TRUE(q.executeStep());
    EXPECT_STREQ(q.getColumn(0).getText(), "?");
    EXPECT_STREQ(q.getColumn(1).getText(), "it's ?");
    EXPECT_EQ(columnText(q.getColumn(2)), QStringLiteral("первый"));
    EXPECT_EQ(columnText(q.getColumn(3)), QStringLiteral("второй"));
    EXPECT_STREQ(q.getColumnName(2), "why?");
    EXPECT_FALSE(q.executeStep());
    // PostgreSQL-only syntax: in E'a\'?' the backslash escapes the quote and block comments nest,
    // so the one placeholder is the last ?.
    if (db->onServer()) {
        // The server's escaped literal: a backslash before a quote does not end it.
        auto escaped = db->prepare(QStringLiteral("SELECT E'a\\'?' /* /* ? */ ? */, ?"));
        escaped.bind(1, "третий");
        ASSERT_TRUE(escaped.executeStep());
        EXPECT_STREQ(escaped.getColumn(0).getText(), "a'?");
        EXPECT_EQ(columnText(escaped.getColumn(1)), QStringLiteral("третий"));
    }
}

// Values come back with the type and the value they were stored with, copied row to row too (the clipboard).
TEST_P(Database, ValuesRoundTripWithTheirTypes)
{
    auto db = open();
    // Type names both engines read alike: BIGINT and DOUBLE PRECISION are integer and real on SQLite too.
    for (const char* table : {"v", "w"})
        db->exec(QStringLiteral("CREATE TABLE %1 (k INTEGER, n BIGINT, f DOUBLE PRECISION, s TEXT, b BYTEA)")
                     .arg(QLatin1String(table)));
    // Rows cover the ends of qint64, doubles 0.1, -1e300 and 1/3 that must return exactly, a blob
    // with NUL and 0xFF bytes, an empty text, an empty blob and an all-NULL row.
    const struct {
        std::optional<qint64> n;
        std::optional<double> f;
        std::optional<QString> s;
        std::optional<std::string> b;
    } rows[] = {
        {std::numeric_limits<qint64>::max(), 0.1, QStringLiteral("Ёлкин Пётр Семёнович"), std::string("\0\1\xff", 3)},
        {std::numeric_limits<qint64>::min(), -1e300, QStringLiteral("ёж, ЁЖ и Adams"), std::string()},
        {0, 1.0 / 3, QString(""), std::string("x")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    auto ins = db->prepare(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?, ?)"));
    for (size_t k = 0; k < std::size(rows); ++k) {
        const auto& r = rows[k];
        ins.reset();
        ins.bind(1, static_cast<int>(k));
        // A missing value is bound with bind(index) alone, which binds NULL.
        r.n ? ins.bind(2, static_cast<long long>(*r.n)) : ins.bind(2);
        r.f ? ins.bind(3, *r.f) : ins.bind(3);
        r.s ? bindText(ins, 4, *r.s) : ins.bind(4);
        r.b ? ins.bind(5, r.b->data(), static_cast<int>(r.b->size())) : ins.bind(5);
        EXPECT_EQ(ins.exec(), 1);
    }
    {
        auto from = db->prepare(QStringLiteral("SELECT k, n, f, s, b FROM v"));
        auto to = db->prepare(QStringLiteral("INSERT INTO w VALUES (?, ?, ?, ?, ?)"));
        while (from.executeStep()) {
            to.reset();
            for (int c = 0; c < 5; ++c)
                to.bind(c + 1, from.getColumn(c));
            to.exec();
        }
    }
    for (const char* table : {"v", "w"}) {
        auto q = db->prepare(QStringLiteral("SELECT n, f, s, b FROM %1 ORDER BY k").arg(QLatin1String(table)));
        for (const auto& r : rows) {
            ASSERT_TRUE(q.executeStep());
            const Column n = q.getColumn(0), f = q.getColumn(1), s = q.getColumn(2), b = q.getColumn(3);
            EXPECT_EQ(n.isNull(), !r.n);
            EXPECT_EQ(f.isNull(), !r.f);
            EXPECT_EQ(s.isNull(), !r.s);
            EXPECT_EQ(b.isNull(), !r.b) << table;
            if (r.n) {
                EXPECT_TRUE(n.isInteger());
                EXPECT_EQ(n.getInt64(), *r.n);
            }
            if (r.f) {
                EXPECT_TRUE(f.isFloat());
                EXPECT_EQ(f.getDouble(), *r.f);
            }
            if (r.s) {
                EXPECT_TRUE(s.isText());
                EXPECT_EQ(columnText(s), *r.s);
            }
            // Type and bytes are checked only for non-empty blobs; an empty blob is checked just
            // for not being NULL.
            if (r.b && !r.b->empty()) {
                EXPECT_TRUE(b.isBlob());
                EXPECT_EQ(std::string(static_cast<const char*>(b.getBlob()), b.getBytes()), *r.b);
                EXPECT_EQ(b.getString(), *r.b);
            }
        }
        EXPECT_FALSE(q.executeStep());
    }
}

TEST_P(Database, NewKeysComeBackFromTheInsert)
{
    auto db = open();
    // autoIncrementKey gives each engine's definition of a key column the engine numbers itself.
    db->exec(QStringLiteral("CREATE TABLE k (id %1, name TEXT)").arg(db->autoIncrementKey()));
    auto ins = db->prepare(QStringLiteral("INSERT INTO k (name) VALUES (?) RETURNING id"));
    ins.bind(1, "Иванов");
    const qint64 first = ins.execReturning();
    ins.reset();
    // The second connection inserts between two runs of the first statement; keys must still rise
    // across both connections.
    auto other = open(Connection::Mode::ReadWrite);
    auto fromOther = other->prepare(QStringLiteral("INSERT INTO k (name) VALUES ('Петров') RETURNING id"));
    const qint64 second = fromOther.execReturning();
    const qint64 third = ins.execReturning();
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST_P(Database, SecondRowWithTheSameKeyIsDuplicateKey)
{
    auto db = open();
    db->exec(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY, name TEXT UNIQUE, note TEXT)"));
    db->exec(QStringLiteral("INSERT INTO u VALUES (1, 'Ёлкин', 'a')"));
    // Other stands for any outcome but a duplicate: the NULL name is accepted because UNIQUE
    // allows NULL, and the unknown table fails for another reason.
    const struct {
        const char* sql;
        DbEngineError::Failure failure;
    } cases[] = {{"INSERT INTO u VALUES (1, 'Жуков', 'b')", DbEngineError::Failure::DuplicateKey},
                 {"INSERT INTO u VALUES (2, 'Ёлкин', 'c')", DbEngineError::Failure::DuplicateKey},
                 {"INSERT INTO u VALUES (3, NULL, 'd')", DbEngineError::Failure::Other},
                 {"INSERT INTO nowhere VALUES (1)", DbEngineError::Failure::Other}};
    for (const auto& c : cases) {
        try {
            db->prepare(QString::fromUtf8(c.sql)).exec();
            // Reached when the insert was accepted, which only cases marked Other allow.
            EXPECT_EQ(c.failure, DbEngineError::Failure::Other) << c.sql << ": accepted";
        } catch (const DbEngineError& e) {
            EXPECT_EQ(e.failure(), c.failure) << c.sql << ": " << e.what();
        }
    }
}

TEST_P(Database, TransactionRollsBackUnlessCommitted)
{
    auto db = open();
    db->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    {
        // Leaving the block without commit() rolls the insert back, so only 2 remains.
        WriteTransaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    {
        WriteTransaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        tx.commit();
    }
    EXPECT_EQ(texts(db->prepare(QStringLiteral("SELECT x FROM t"))), QStringList{QStringLiteral("2")});
    EXPECT_EQ(db->columns(QStringLiteral("t")), QStringList{QStringLiteral("x")});
    // tableExists finds "t" when asked for "T".
    EXPECT_TRUE(db->tableExists(QStringLiteral("T")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("none")));
}

TEST_P(Database, TablesColumnsAndSchemaVersion)
{
    {
        auto db = open();
        // A new database starts at user version 0; setting it twice keeps the last value, which
        // the reopened connection below reads.
        EXPECT_EQ(db->userVersion(), 0);
        db->exec(QStringLiteral("CREATE TABLE \"USER\" (\"ID_USER\" INTEGER, \"FIO\" TEXT, \"QUINDAR\" DATE)"));
        db->setUserVersion(3);
        db->setUserVersion(4);
    }
    auto db = open(Connection::Mode::ReadWrite);
    EXPECT_EQ(db->userVersion(), 4);
    std::vector<std::pair<QString, QString>> got;
    // Asked as "user", the quoted "USER" table's columns come back in declaration order with their
    // declared types.
    for (const TableColumn& c : db->tableColumns(QStringLiteral("user")))
        got.emplace_back(c.name, c.type);
    const std::vector<std::pair<QString, QString>> expected{
        {"ID_USER", "INTEGER"}, {"FIO", "TEXT"}, {"QUINDAR", "DATE"}};
    EXPECT_EQ(got, expected);
}

// A file is one workstation's own and is upgraded at once; a server's schema is shared, and an upgrade would lock
// out the workstations still running the older program: it waits, untouched, until the user agreed.
TEST_P(Database, AnOlderSchemaIsUpgradedAtOnceOnAFileAndOnAServerOnceTheUserAgreed)
{
    // Brings a new database to schema version 1 with a step that does nothing.
    migrateSchema(*open(), 1, [](int) {});
    auto db = open(Connection::Mode::ReadWrite);
    db->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    int upgrades = 0;
    // The step from version 1 to 2 counts its calls; it must run exactly once on either engine.
    const auto toTwo = [&](int from) {
        EXPECT_EQ(from, 1);
        ++upgrades;
        db->exec(QStringLiteral("ALTER TABLE t ADD COLUMN y INTEGER"));
    };
    if (GetParam() == Engine::Server) {
        try {
            // On a server the first attempt throws SchemaUpgradeNeeded and changes nothing:
            // version 1 and the single column stay.
            migrateSchema(*db, 2, toTwo);
            ADD_FAILURE() << "upgraded without a question";
        } catch (const SchemaUpgradeNeeded& need) {
            for (const char* says : {"версия схемы 1", "до версии схемы 2", "резервную копию", "pg_dump"})
                EXPECT_TRUE(need.message().contains(QString::fromUtf8(says))) << need.message().toStdString();
            EXPECT_EQ(db->userVersion(), 1);
            EXPECT_EQ(db->columns(QStringLiteral("t")), QStringList{QStringLiteral("x")});
            // Records the user's agreement, after which the same call performs the upgrade.
            approveSchemaUpgrade(need.database());
        }
    }
    migrateSchema(*db, 2, toTwo);
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(open(Connection::Mode::ReadWrite)->userVersion(), 2);
    // Clears the application property named by SchemaUpgradeProperty so no agreement carries into
    // later tests.
    qApp->setProperty(SchemaUpgradeProperty, QVariant());
}

// Another connection changed the row in a transaction it keeps open: a write of that row waits, as the retries wait,
// and is then reported as a lock, a transaction's and a single statement's alike; once the other is done, it goes.
TEST_P(Database, LockHeldByAnotherConnectionReachesTheUserInRussian)
{
    auto db = open();
    db->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    db->exec(QStringLiteral("INSERT INTO t VALUES (0)"));
    auto other = open(Connection::Mode::ReadWrite);
    // Keeps another connection's write transaction open after it changed the row, until hold is
    // reset.
    std::optional<WriteTransaction> hold(std::in_place, *other);
    other->exec(QStringLiteral("UPDATE t SET x = 1"));

    // A write from the first connection waits and is then thrown as DbLocked.
    EXPECT_THROW(
        {
            WriteTransaction tx(*db);
            db->exec(QStringLiteral("UPDATE t SET x = 2"));
        },
        DbLocked);
    ScriptedDialogs dialogs;
    const std::function<void()> writes[] = {
        [&] {
            WriteTransaction tx(*db);
            db->exec(QStringLiteral("UPDATE t SET x = 2"));
        },
        [&] { db->prepare(QStringLiteral("UPDATE t SET x = 3")).exec(); },
    };
    for (const auto& write : writes) {
        // Through guarded, each write, in a transaction or alone, returns false and shows the same
        // Russian busy message as an unforeseen error.
        EXPECT_FALSE(guarded(nullptr, write));
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_TRUE(dialogs.last().unforeseen);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка"));
        EXPECT_EQ(dialogs.last().text,
                  QStringLiteral("База данных занята другой программой. Подождите немного и повторите попытку."));
        // Cleared so each pass checks only its own dialog.
        dialogs.shown.clear();
    }
    hold.reset(); // rolled back
    // With the other transaction rolled back, the single statement goes through without a dialog
    // and sets x to 3.
    EXPECT_TRUE(guarded(nullptr, writes[1]));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(texts(db->prepare(QStringLiteral("SELECT x FROM t"))), QStringList{QStringLiteral("3")});
}

TEST_P(Database, ContentIsAttachedReadOnlyOrOpenedApart)
{
    {
        Connection content(folder_.file(QStringLiteral("DB/content.db")), Connection::Mode::Create);
        content.exec(QStringLiteral("CREATE TABLE Q (x INTEGER)"));
    }
    auto db = open();
    // A server connection cannot attach a file and throws DbError; a separate read-only file
    // connection reads the table and refuses writes.
    if (db->onServer()) {
        // A module on a server reads its content through a second connection of its own.
        EXPECT_THROW(db->attachReadOnly(folder_.file(QStringLiteral("DB/content.db")), QStringLiteral("content")),
                     DbError);
        Connection content(folder_.file(QStringLiteral("DB/content.db")), Connection::Mode::ReadOnly);
        EXPECT_TRUE(content.tableExists(QStringLiteral("Q")));
        EXPECT_THROW(content.exec(QStringLiteral("INSERT INTO Q VALUES (1)")), DbEngineError);
        return;
    }
    // On SQLite the file is attached under the schema name "content"; writes to it are refused,
    // and attaching a file that does not exist throws rather than creating one.
    db->attachReadOnly(folder_.file(QStringLiteral("DB/content.db")), QStringLiteral("content"));
    EXPECT_TRUE(db->tableExists(QStringLiteral("Q"), QStringLiteral("content")));
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO content.Q VALUES (1)")), DbEngineError);
    EXPECT_THROW(db->attachReadOnly(folder_.file(QStringLiteral("DB/none.db")), QStringLiteral("other")), DbError);
}

TEST_P(Database, ReadOnlyConnectionRefusesWrites)
{
    // The table is made through a Create connection that closes at the end of the statement; the
    // ReadOnly one then sees it but refuses an insert.
    open()->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    auto db = open(Connection::Mode::ReadOnly);
    EXPECT_TRUE(db->tableExists(QStringLiteral("t")));
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO t VALUES (1)")), DbEngineError);
}

// --- Connecting to a server ----------------------------------------------------------------------------------------

class ServerLogin : public ::testing::Test {
protected:
    // Every login test needs the server, so without one each is skipped with the reason.
    void SetUp() override
    {
        QString why;
        server_ = test::testServer(QStringLiteral("login"), &why);
        if (!server_)
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override
    {
        if (server_)
            test::dropSchema(*server_);
    }

    // The Russian text of the failure to connect, or "connected".
    static QString failure(const ServerSettings& s, const QString& password = QString())
    {
        // Returns "connected" on success, otherwise the DbError message that would reach the user.
        try {
            Connection c(s, Connection::Mode::Create, password);
            return QStringLiteral("connected");
        } catch (const DbError& e) {
            return e.message();
        }
    }

    std::optional<ServerSettings> server_;
};

TEST_F(ServerLogin, AServerThatCannotBeReachedIsSaidSo)
{
    QTemporaryDir nowhere;
    ServerSettings s = *server_;
    // libpq takes a host that is an absolute path as a Unix socket folder; an empty temporary
    // folder with port 5999 has no server behind it.
    s.host = nowhere.path();
    s.port = 5999;
    const QString text = failure(s);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Сервер баз данных %1:5999 недоступен.").arg(nowhere.path())))
        << text.toStdString();
}

TEST_F(ServerLogin, ARefusedLoginIsSaidSoWithoutThePassword)
{
    ServerSettings unknown = *server_;
    // An unknown user is refused, and the message names both the user and the database.
    unknown.user = QStringLiteral("nobody_here");
    EXPECT_TRUE(failure(unknown).contains(QStringLiteral("отказал во входе пользователю «nobody_here» в базу данных "
                                                         "«dovrel_test»")))
        << failure(unknown).toStdString();

    ServerSettings withPassword = *server_;
    withPassword.user = QStringLiteral("dovrel_pw");
    // dovrel_pw needs a password: without one the message says so, and after a wrong one the
    // refusal must not repeat it.
    EXPECT_TRUE(failure(withPassword).contains(QStringLiteral("требует пароль пользователя «dovrel_pw»")))
        << failure(withPassword).toStdString();
    const QString wrong = QStringLiteral("неверный-пароль-42");
    const QString refused = failure(withPassword, wrong);
    EXPECT_TRUE(refused.contains(QStringLiteral("отказал во входе"))) << refused.toStdString();
    EXPECT_FALSE(refused.contains(wrong));

    EXPECT_EQ(failure(withPassword, test::kServerPassword), QStringLiteral("connected"));
}

// The password from the user's password file, as libpq reads it: Dovrel keeps none.
TEST_F(ServerLogin, ThePasswordFileIsRead)
{
    QTemporaryDir home;
    QFile pgpass(home.filePath(QStringLiteral("pgpass")));
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    // A password-file line reads host:port:database:user:password, with * matching any host or
    // port.
    pgpass.write(QStringLiteral("*:*:dovrel_test:dovrel_pw:%1\n").arg(test::kServerPassword).toUtf8());
    pgpass.close();
    // libpq ignores a password file that group or others can read, so it is made owner-only.
    pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", pgpass.fileName().toLocal8Bit());
    ServerSettings s = *server_;
    s.user = QStringLiteral("dovrel_pw");
    const QString result = failure(s);
    // Unset right after the attempt so later tests do not read this file.
    qunsetenv("PGPASSFILE");
    EXPECT_EQ(result, QStringLiteral("connected"));
}

} // namespace
