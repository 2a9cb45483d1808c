// Two workstations on one examinee base: each is a data module of its own on the same shell database. On a server
// they learn each other's changes from notices; on files and on a server an edit never overwrites another
// workstation's change unseen.
#include "CoreFixture.h"

#include "DataServer.h"

#include <poll.h>

namespace dovrel::test {
namespace {

class Together : public ShellCore {
protected:
    explicit Together(const QString& password = {})
    {
        a = openDataModule();
        db = a->addDatabase(QStringLiteral("Клиника"), password);
        b = openDataModule();
        if (!password.isEmpty()) {
            EXPECT_TRUE(b->checkPassword(db, password));
        }
        b->openDatabase(db);
    }

    // Waits (up to 5 s, woken by the socket) until `dm` has heard of another workstation's change.
    static bool hears(TDovrel_DataModule& dm)
    {
        pollfd socket{dm.notificationSocket(), POLLIN, 0};
        for (int round = 0; round < 50; ++round) {
            if (dm.takeOthersChanges())
                return true;
            if (poll(&socket, 1, 100) < 0)
                return false;
        }
        return false;
    }

    static QStringList list(TDovrel_DataModule& dm)
    {
        dm.ReopenUserQuery();
        QStringList out = names(dm);
        out.sort();
        return out;
    }

    std::unique_ptr<TDovrel_DataModule> a, b;
    int db = 0;
};

// The edit check in a clear database and in a protected one, whose values are encrypted anew at each writing: there
// the values are compared, and shown, decrypted.
class EditTogether : public Together, public ::testing::WithParamInterface<const char*> {
protected:
    EditTogether()
        : Together(QString::fromUtf8(GetParam()))
    {}
};

INSTANTIATE_TEST_SUITE_P(Databases, EditTogether, ::testing::Values("", "Секрет-1"),
                         [](const auto& info) { return *info.param ? "Protected" : "Clear"; });

TEST_P(EditTogether, AnEditOverAnotherWorkstationsChangeIsRefusedWithTheCurrentValues)
{
    const qint64 id = add(*a, QStringLiteral("Иванов"), 40, QStringLiteral("М"));
    ASSERT_EQ(a->databaseProtected(db), *GetParam() != 0);
    const ExamineeInput read{QStringLiteral("Иванов"), 40, QStringLiteral("М"), {}};
    // Both editors start from the same values; the first to write wins.
    a->updateExaminee(id, {QStringLiteral("Иванов Пётр"), 41, QStringLiteral("М"), {}}, read);
    try {
        b->updateExaminee(id, {QStringLiteral("Иванов И."), 40, QStringLiteral("М"), {}}, read);
        FAIL() << "the second edit went through";
    } catch (const ExamineeChangedElsewhere& e) {
        ASSERT_TRUE(e.current().has_value());
        EXPECT_EQ(e.current()->fio, QStringLiteral("Иванов Пётр"));
        EXPECT_EQ(e.current()->age, 41);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Иванов Пётр"))) << e.message().toStdString();
    }
    EXPECT_EQ(list(*b), QStringList{QStringLiteral("Иванов Пётр")});

    // Started again from what is stored, the edit goes through.
    b->updateExaminee(id, {QStringLiteral("Иванов И."), 40, QStringLiteral("М"), {}},
                      ExamineeInput{QStringLiteral("Иванов Пётр"), 41, QStringLiteral("М"), {}});
    EXPECT_EQ(list(*a), QStringList{QStringLiteral("Иванов И.")});

    a->deleteExaminees({id});
    try {
        b->updateExaminee(id, {QStringLiteral("Кто-то"), 40, QStringLiteral("М"), {}},
                          ExamineeInput{QStringLiteral("Иванов И."), 40, QStringLiteral("М"), {}});
        FAIL() << "an edit of a deleted examinee went through";
    } catch (const ExamineeChangedElsewhere& e) {
        EXPECT_FALSE(e.current().has_value());
        EXPECT_TRUE(e.message().contains(QStringLiteral("удалён"))) << e.message().toStdString();
    }
    EXPECT_TRUE(list(*a).isEmpty());
}

TEST_F(Together, InterleavedChangesAreNeitherLostNorDuplicatedAndEachHearsTheOther)
{
    if (!dataServer())
        GTEST_SKIP() << "notices between workstations need a server";
    const qint64 ivanov = add(*a, QStringLiteral("Иванов"));
    ASSERT_TRUE(hears(*b));
    const qint64 petrov = add(*b, QStringLiteral("Петров"));
    ASSERT_TRUE(hears(*a));
    EXPECT_NE(ivanov, petrov);
    // A's own change is no news to A.
    EXPECT_FALSE(a->takeOthersChanges());

    b->ReopenUserQuery();
    b->updateExaminee(ivanov, {QStringLiteral("Иванов Пётр"), 30, QStringLiteral("М"), {}});
    ASSERT_TRUE(hears(*a));
    a->ReopenUserQuery();
    a->copyExaminees({petrov});
    EXPECT_EQ(a->pasteExaminees(), 1);
    ASSERT_TRUE(hears(*b));
    b->stampTestDate(QStringLiteral("QUINDAR"), petrov);
    ASSERT_TRUE(hears(*a));
    a->deleteExaminees({ivanov});
    ASSERT_TRUE(hears(*b));
    add(*b, QStringLiteral("Сидоров"));
    ASSERT_TRUE(hears(*a));

    const QStringList expected{QStringLiteral("Петров"), QStringLiteral("Петров"), QStringLiteral("Сидоров")};
    EXPECT_EQ(list(*a), expected);
    EXPECT_EQ(list(*b), expected);
    const int row = a->userQuery().rowOfId(petrov);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(a->userQuery().dateAt(row, QStringLiteral("QUINDAR")).isValid());
}

TEST_F(Together, ChangesInAnotherExamineeDatabaseAreNoNews)
{
    if (!dataServer())
        GTEST_SKIP() << "notices between workstations need a server";
    const int other = a->addDatabase(QStringLiteral("Другая"), {});
    a->openDatabase(other);
    add(*a, QStringLiteral("Иванов"));
    // B sees the open database of its own; a notice about another one does not reload its list.
    pollfd socket{b->notificationSocket(), POLLIN, 0};
    ASSERT_EQ(poll(&socket, 1, 5000), 1);
    EXPECT_FALSE(b->takeOthersChanges());
}

} // namespace
} // namespace dovrel::test
