// The catalogue of examinee databases: passwords, name rules, the open database.
#include "CoreFixture.h"
#include "DataServer.h"
#include "Passwords.h"

#include <QFile>

namespace dovrel::test {
namespace {

using Catalogue = ShellCore;

// Reads the stored PASSWORD value directly, bypassing the data module's checks, so the test sees
// exactly what is kept; a missing row is reported as a failure.
QString storedPassword(TDovrel_DataModule& dm, int id)
{
    auto q = dm.connection().prepare("SELECT PASSWORD FROM \"DB\" WHERE ID_DB = ?");
    q.bind(1, id);
    EXPECT_TRUE(q.executeStep());
    return columnText(q.getColumn(0));
}

// Names in the order databases() returns them, which the last test pins down.
QStringList catalogueNames(TDovrel_DataModule& dm)
{
    QStringList out;
    for (const auto& d : dm.databases())
        out << d.name;
    return out;
}

TEST(Passwords, HashIsSaltedVerifiedCaseSensitivelyAndEmptyStaysEmpty)
{
    const QString hash = hashPassword("Секрет1");
    EXPECT_FALSE(hash.contains("Секрет1"));
    EXPECT_TRUE(hash.startsWith("$argon2id$"));
    // Hashing one text twice gives different strings, so stored hashes cannot be compared for
    // equality; only verifyPassword can match them.
    EXPECT_NE(hash, hashPassword("Секрет1")); // salted
    EXPECT_TRUE(verifyPassword(hash, "Секрет1"));
    EXPECT_FALSE(verifyPassword(hash, "секрет1"));
    EXPECT_FALSE(verifyPassword(hash, "Секрет"));
    EXPECT_FALSE(verifyPassword(hash, ""));

    // An empty password is stored as an empty string, not hashed, and an empty stored value
    // matches only an empty entry, not even a single space.
    EXPECT_EQ(hashPassword(""), "");
    EXPECT_TRUE(verifyPassword("", ""));
    EXPECT_FALSE(verifyPassword("", " "));
    // A stored value that is no hash of ours proves nothing.
    EXPECT_FALSE(verifyPassword("garbage", "garbage"));
}

TEST_F(Catalogue, TheDatabaseFileNeverHoldsThePasswordText)
{
    int id = 0;
    {
        auto dm = openDataModule();
        id = dm->addDatabase("Клиника", "Zx9!пароль");
        EXPECT_TRUE(dm->checkPassword(id, "Zx9!пароль"));
        EXPECT_FALSE(dm->checkPassword(id, "ZX9!ПАРОЛЬ"));
        EXPECT_FALSE(dm->checkPassword(id, ""));
        dm->editDatabase(id, "Клиника", "Другой#2");
        EXPECT_TRUE(dm->checkPassword(id, "Другой#2"));
        EXPECT_FALSE(dm->checkPassword(id, "Zx9!пароль"));
    }
    // What is stored: the file's bytes, or on a server the catalogue's values.
    QByteArray bytes;
    // On a server there is no local file, so the catalogue's NAME and PASSWORD values are gathered
    // into the same buffer the checks below search.
    if (dataServer()) {
        const auto db = openShellDatabase(Connection::Mode::ReadOnly);
        auto q = db->prepare("SELECT NAME, PASSWORD FROM \"DB\"");
        while (q.executeStep())
            bytes += QByteArray(q.getColumn(0).getText()) + ' ' + q.getColumn(1).getText() + '\n';
    } else {
        QFile file(folder.file("DB/Dovrel.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // Both the first and the replacing password are searched as UTF-8; the name being found shows
    // the search reaches the stored text.
    EXPECT_FALSE(bytes.contains(QString("Zx9!пароль").toUtf8()));
    EXPECT_FALSE(bytes.contains(QString("Другой#2").toUtf8()));
    EXPECT_TRUE(bytes.contains(QString("Клиника").toUtf8()));
}

TEST_F(Catalogue, ADatabaseWithoutPasswordOpensOnlyWithAnEmptyField)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase("Без пароля", "");
    EXPECT_EQ(storedPassword(*dm, id), "");
    EXPECT_FALSE(dm->database(id)->hasPassword);
    EXPECT_TRUE(dm->checkPassword(id, ""));
    EXPECT_FALSE(dm->checkPassword(id, "x"));
    EXPECT_FALSE(dm->checkPassword(id + 1, "")); // no such database
}

TEST_F(Catalogue, NameRulesOfTheDatabaseForm)
{
    auto dm = openDataModule();
    const int clinic = dm->addDatabase("Клиника", "");
    dm->addDatabase("Школа", "");

    struct Case {
        bool adding;
        const char* name;
        const char* password;
        const char* again;
        DbFormRefusal expected;
    };
    // Names are compared ignoring letter case but not spaces, passwords case-sensitively. A
    // password mismatch is reported first even when the name is taken, and a taken name is refused
    // only when adding.
    const Case cases[] = {
        {true, "КЛИНИКА", "", "", DbFormRefusal::NameTaken}, // letter case ignored
        {true, "клиника", "", "", DbFormRefusal::NameTaken},
        {true, " Клиника", "", "", DbFormRefusal::None},             // compared as typed: a leading space differs
        {true, "Клиника", "a", "b", DbFormRefusal::PasswordsDiffer}, // passwords are checked first
        {true, "Клиника", "a", "A", DbFormRefusal::PasswordsDiffer},
        {false, "Школа", "", "", DbFormRefusal::None}, // renaming to another's name is accepted
        {true, "Больница", "x", "x", DbFormRefusal::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm->checkDatabaseForm(c.adding, c.name, c.password, c.again), c.expected) << c.name;

    // The stored name is trimmed, so two databases may then bear the same name.
    const int copy = dm->addDatabase("  Клиника ", "");
    EXPECT_EQ(dm->database(copy)->name, "Клиника");
    dm->editDatabase(clinic, "Школа", "");
    EXPECT_EQ(catalogueNames(*dm), QStringList({"Клиника", "Школа", "Школа"}));
}

TEST_F(Catalogue, CreatingOrEditingMakesTheDatabaseOpen)
{
    auto dm = openDataModule();
    EXPECT_FALSE(dm->isOpenDatabase(0)); // nothing is open before a choice
    const int a = dm->addDatabase("А", "");
    EXPECT_EQ(dm->CurrentDbId, a);
    const int b = dm->addDatabase("Б", "");
    EXPECT_EQ(dm->CurrentDbId, b);
    dm->editDatabase(a, "А2", "");
    // Editing switches to the edited database, so b is no longer open.
    EXPECT_EQ(dm->CurrentDbId, a);
    EXPECT_TRUE(dm->isOpenDatabase(a));
    EXPECT_FALSE(dm->isOpenDatabase(b));
}

TEST_F(Catalogue, TheOpenDatabaseCannotBeDeletedAnotherLeavesItsExamineesBehind)
{
    auto dm = openDataModule();
    const int other = dm->addDatabase("Другая", "");
    const qint64 examinee = add(*dm, "Сидоров");
    const int open = dm->addDatabase("Открытая", "");

    // Deleting the open database throws Error and leaves its catalogue row in place.
    EXPECT_THROW(dm->deleteDatabase(open), Error);
    EXPECT_TRUE(dm->database(open).has_value());

    // Only the catalogue row goes; the examinee keeps ID_DBUSER pointing at the removed ID.
    dm->deleteDatabase(other);
    EXPECT_EQ(catalogueNames(*dm), QStringList({"Открытая"}));
    auto q = dm->connection().prepare("SELECT ID_DBUSER FROM \"USER\" WHERE ID_USER = ?");
    q.bind(1, static_cast<int64_t>(examinee));
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), other);
}

TEST_F(Catalogue, DatabasesAreListedByNameWithoutRegardToCase)
{
    auto dm = openDataModule();
    for (const char* name : {"яблоко", "Береза", "ёлка", "Ель", "Abc", "абрикос"})
        dm->addDatabase(name, "");
    // Cyrillic names come before Latin ones and case is ignored, so the capitalised Береза sits
    // between абрикос and ёлка.
    EXPECT_EQ(catalogueNames(*dm), QStringList({"абрикос", "Береза", "ёлка", "Ель", "яблоко", "Abc"}));
}

} // namespace
} // namespace dovrel::test
