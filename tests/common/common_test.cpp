#include "Clock.h"
#include "Database.h"
#include "Dialogs.h"
#include "ModuleList.h"
#include "RuDate.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace dovrel;

TEST(RuDate, RussianFormsWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(longDate(QDate(2003, 3, 5)), QStringLiteral("5 марта 2003"));
    EXPECT_EQ(longDate(QDate(2026, 12, 31)), QStringLiteral("31 декабря 2026"));
    EXPECT_EQ(shortDate(QDate(2003, 3, 5)), QStringLiteral("05.03.2003"));
    EXPECT_EQ(longDateTime(QDateTime(QDate(2003, 5, 1), QTime(9, 7))), QStringLiteral("1 мая 2003, 09:07 "));
    EXPECT_EQ(longDate(QDate()), QString());
    EXPECT_EQ(fromIsoDate(QStringLiteral("2003-03-05")), QDate(2003, 3, 5));
    EXPECT_FALSE(fromIsoDate(QStringLiteral("05.03.2003")).isValid());
    QLocale::setDefault(QLocale::system());
}

TEST(Clock, TestsCanFixIt)
{
    {
        test::FixedClock clock(QDateTime(QDate(2003, 3, 5), QTime(10, 0)));
        EXPECT_EQ(today(), QDate(2003, 3, 5));
    }
    EXPECT_NE(today(), QDate(2003, 3, 5));
}

TEST(ModuleList, SectionsInFileOrderWithCaseInsensitiveKeys)
{
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("Dovrel_Mod.ini"),
                     "; modules\n[ZETA]\nmenu=ZETA\nCaption=Тест Z\n\n[ALPHA]\nModule = Alpha.so\nShortCaption=Альфа\n");
    const auto sections = readModuleList(moduleListPath());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, QStringLiteral("ZETA"));
    EXPECT_EQ(sections[0].value(QStringLiteral("Menu")), QStringLiteral("ZETA"));
    EXPECT_EQ(sections[0].value(QStringLiteral("Caption")), QStringLiteral("Тест Z"));
    EXPECT_EQ(sections[1].value(QStringLiteral("module")), QStringLiteral("Alpha.so"));
    EXPECT_EQ(sections[1].value(QStringLiteral("Menu")), QString());
    EXPECT_TRUE(readModuleList(folder.file(QStringLiteral("absent.ini"))).empty());
}

TEST(Database, NoCaseOrdersRussianNamesIgnoringCase)
{
    auto db = Connection::inMemory();
    db->exec(QStringLiteral("CREATE TABLE t (name TEXT)"));
    auto ins = db->prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
    for (const char* n : {"яков", "Ёлкин", "алексеев", "Борисов", "ежов", "Adams", "Жуков", "ЯКОВЛЕВ"}) {
        ins.reset();
        ins.bind(1, n);
        ins.exec();
    }
    auto q = db->prepare(QStringLiteral("SELECT name FROM t ORDER BY name COLLATE NOCASE"));
    QStringList got;
    while (q.executeStep())
        got << columnText(q.getColumn(0));
    const QStringList expected{QStringLiteral("алексеев"), QStringLiteral("Борисов"), QStringLiteral("ежов"),
                               QStringLiteral("Ёлкин"),   QStringLiteral("Жуков"),   QStringLiteral("яков"),
                               QStringLiteral("ЯКОВЛЕВ"), QStringLiteral("Adams")};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(compareNoCase(QStringLiteral("ИВАНОВ"), QStringLiteral("иванов")), 0);
}

TEST(Database, IdentifiersFromConfigurationAreCheckedAndQuoted)
{
    for (const char* good : {"QUINDAR", "_x1", "Colvane_2"})
        EXPECT_TRUE(isIdentifier(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "1ABC", "A B", "FIO;DROP TABLE USER", "ТЕСТ", "a-b", "x\"y"})
        EXPECT_FALSE(isIdentifier(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(quoteIdentifier(QStringLiteral("GROUP")), QStringLiteral("\"GROUP\""));
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

TEST(Database, TransactionRollsBackUnlessCommitted)
{
    test::TempProgramFolder folder;
    Connection db(folder.file(QStringLiteral("DB/t.db")), Connection::Mode::Create);
    db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    {
        WriteTransaction tx(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    {
        WriteTransaction tx(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        tx.commit();
    }
    EXPECT_EQ(db.db().execAndGet("SELECT group_concat(x) FROM t").getString(), "2");
    EXPECT_EQ(db.columns(QStringLiteral("t")), QStringList{QStringLiteral("x")});
    EXPECT_TRUE(db.tableExists(QStringLiteral("T")));
}

TEST(Database, LockHeldByAnotherConnectionIsReportedAfterRetries)
{
    test::TempProgramFolder folder;
    const QString path = folder.file(QStringLiteral("DB/lock.db"));
    Connection a(path, Connection::Mode::Create);
    a.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    Connection b(path, Connection::Mode::ReadWrite);
    WriteTransaction hold(a);
    EXPECT_THROW(WriteTransaction{b}, DbLocked);
}

// However a lock reaches the user, through a write transaction (DbLocked) or a statement the caller steps (the
// engine's own exception), the general error box says in Russian that another program holds the database.
TEST(Database, ALockReachesTheUserAsARussianMessage)
{
    test::TempProgramFolder folder;
    const QString path = folder.file(QStringLiteral("DB/lock.db"));
    Connection db(path, Connection::Mode::Create);
    db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    test::HeldLock other(path);
    ScriptedDialogs dialogs;
    const std::function<void()> writes[] = {
        [&] { WriteTransaction t(db); },
        [&] { db.prepare(QStringLiteral("INSERT INTO t VALUES (1)")).exec(); },
    };
    for (const auto& write : writes) {
        EXPECT_FALSE(guarded(nullptr, write));
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_TRUE(dialogs.last().unforeseen);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка"));
        EXPECT_EQ(dialogs.last().text,
                  QStringLiteral("База данных занята другой программой. Подождите немного и повторите попытку."));
        dialogs.shown.clear();
    }
    other.release();
    EXPECT_TRUE(guarded(nullptr, writes[1]));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Database, AttachedContentIsReadOnly)
{
    test::TempProgramFolder folder;
    {
        Connection content(folder.file(QStringLiteral("DB/content.db")), Connection::Mode::Create);
        content.exec(QStringLiteral("CREATE TABLE Q (x INTEGER)"));
    }
    Connection db(folder.file(QStringLiteral("DB/user.db")), Connection::Mode::Create);
    db.attachReadOnly(folder.file(QStringLiteral("DB/content.db")), QStringLiteral("content"));
    EXPECT_TRUE(db.tableExists(QStringLiteral("Q"), QStringLiteral("content")));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO content.Q VALUES (1)")), SQLite::Exception);
    EXPECT_THROW(db.attachReadOnly(folder.file(QStringLiteral("DB/none.db")), QStringLiteral("other")), DbError);
}

TEST(Dialogs, ScriptedAnswersAndRecords)
{
    ScriptedDialogs dialogs;
    dialogs.answer(BoxAnswer::Yes);
    EXPECT_TRUE(Dialogs::confirmDeletion(nullptr, QStringLiteral("Удалить?")));
    EXPECT_FALSE(Dialogs::confirmDeletion(nullptr, QStringLiteral("Удалить?"))); // default No
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Подтверждение удаления"));
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    EXPECT_FALSE(guarded(nullptr, [] { throw DbError(QStringLiteral("Сбой")); }));
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Сбой"));
    dialogs.type(QStringLiteral("Группа"));
    EXPECT_EQ(Dialogs::askText(nullptr, QStringLiteral("Т"), QStringLiteral("Имя")), QStringLiteral("Группа"));
    EXPECT_FALSE(Dialogs::askText(nullptr, QStringLiteral("Т"), QStringLiteral("Имя")).has_value());
}
