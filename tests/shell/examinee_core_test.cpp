// Examinees and groups: the editor's rules, inserts and updates with hostile texts, deletion of exact sets.
#include "CoreFixture.h"
#include "Calc_Unit.h"

namespace dovrel::test {
namespace {

using Examinees = ShellCore;

// Each case pairs a text with the expected check and age. The bounds 5 and 120 are accepted, while
// 4, 121 and -5 parse but fall outside. Empty text, letters, a fraction and trailing letters
// ("3x") are not numbers at all.
TEST(EditorRules, AgeMustBeAWholeNumberFrom5To120)
{
    struct Case {
        const char* text;
        AgeCheck check;
        int age;
    };
    const Case cases[] = {
        {"5", AgeCheck::Valid, 5},          {"120", AgeCheck::Valid, 120},     {"4", AgeCheck::OutOfRange, 4},
        {"121", AgeCheck::OutOfRange, 121}, {"-5", AgeCheck::OutOfRange, -5},  {"", AgeCheck::NotANumber, 0},
        {"abc", AgeCheck::NotANumber, 0},   {"12.5", AgeCheck::NotANumber, 0}, {"3x", AgeCheck::NotANumber, 0},
    };
    for (const Case& c : cases) {
        const AgeInput in = checkAge(c.text);
        EXPECT_EQ(in.check, c.check) << c.text;
        // The age is compared only when the text parsed as a whole number, so a NotANumber result
        // may carry any age.
        if (c.check != AgeCheck::NotANumber) {
            EXPECT_EQ(in.age, c.age) << c.text;
        }
    }
}

TEST(EditorRules, SexWordsAndLetters)
{
    EXPECT_EQ(sexLetter("Женский"), "Ж");
    EXPECT_EQ(sexLetter("Мужской"), "М");
    EXPECT_EQ(sexLetter(""), "");
    EXPECT_EQ(sexWord("Ж"), "Женский");
    EXPECT_EQ(sexWord("М"), "Мужской");
    EXPECT_EQ(sexWord("M"), ""); // a Latin M is no stored sex
}

TEST_F(Examinees, AddAndEditStoreTheTextsAsTypedAndGiveTheNewId)
{
    auto dm = openWithDatabase();
    // The name has leading and trailing spaces, both kinds of quote, a semicolon and a statement
    // comment marker. Reading it back unchanged shows the texts are stored as typed and never
    // break the statement.
    const QString hostile = "  О'Брайен \"Джон\"; DROP TABLE USER; -- ";
    const qint64 id = dm->addExaminee({hostile, 33, "М", " Группа 'А' "});
    const qint64 second = dm->addExaminee({"Второй", 5, "Ж", ""});
    // Ids are given out in sequence: the second add gets the first id plus one.
    EXPECT_EQ(second, id + 1);
    // The list is reopened before reading, and the row is found by id through rowOfId, because a
    // row's position depends on the sort.
    dm->ReopenUserQuery();
    Examinee e = dm->userQuery().examinee(dm->userQuery().rowOfId(id));
    EXPECT_EQ(e.fio, hostile);
    EXPECT_EQ(e.group, " Группа 'А' ");
    EXPECT_EQ(e.age, 33);
    // The new examinee is stored under the database that is current when it is added.
    EXPECT_EQ(e.dbId, dm->CurrentDbId);

    // The update replaces every field, including setting the group to an empty text. It must not
    // add a row, as the count of two below confirms.
    dm->updateExaminee(id, {"Иванов", 120, "Ж", ""});
    dm->ReopenUserQuery();
    e = dm->userQuery().examinee(dm->userQuery().rowOfId(id));
    EXPECT_EQ(e.fio, "Иванов");
    EXPECT_EQ(e.age, 120);
    EXPECT_EQ(e.sex, "Ж");
    EXPECT_EQ(e.group, "");
    EXPECT_EQ(dm->userQuery().rowCount(), 2);
}

TEST_F(Examinees, DeletionRemovesExactlyTheGivenSet)
{
    auto dm = openWithDatabase();
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i)
        ids << add(*dm, QString("Тестируемый %1").arg(i));
    // The ids are given out of order and are not adjacent, so deletion must match the exact set
    // rather than a range. The empty set given later deletes nothing.
    dm->deleteExaminees({ids[4], ids[1]});
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm), QStringList({"Тестируемый 0", "Тестируемый 2", "Тестируемый 3", "Тестируемый 5"}));
    dm->deleteExaminees({ids[3]});
    dm->deleteExaminees({});
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm), QStringList({"Тестируемый 0", "Тестируемый 2", "Тестируемый 5"}));
}

TEST_F(Examinees, ASelectionBeyondTheEnginesParameterLimitIsDeletedWhole)
{
    auto dm = openWithDatabase();
    {
        WriteTransaction t(dm->connection());
        // The test name places 33000 ids beyond the engine's limit on bound parameters, so
        // deleteExaminees must still remove the whole list. One write transaction keeps the 33000
        // inserts to a single commit.
        for (int i = 0; i < 33000; ++i)
            add(*dm, "Массовый");
        t.commit();
    }
    // The row added after the commit is left out of the list, so it shows that no row outside the
    // given set is removed.
    const qint64 kept = add(*dm, "Оставшийся");
    dm->ReopenUserQuery();
    QList<qint64> all;
    for (int row = 0; row < dm->userQuery().rowCount(); ++row)
        if (dm->userQuery().idAt(row) != kept)
            all << dm->userQuery().idAt(row);
    dm->deleteExaminees(all);
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm), QStringList({"Оставшийся"}));
}

TEST_F(Examinees, GroupsKeepTheirNamesAsTypedAndExamineesKeepTheirGroupText)
{
    auto dm = openWithDatabase();
    // Group names keep their spaces and may repeat. Only an empty name is refused, by throwing
    // Error, both when adding and when renaming.
    const int first = dm->addGroup("  Первая ");
    dm->addGroup("Вторая");
    dm->addGroup("Вторая");
    EXPECT_EQ(dm->groupNames(), QStringList({"  Первая ", "Вторая", "Вторая"}));
    EXPECT_THROW(dm->addGroup(""), Error);
    EXPECT_THROW(dm->renameGroup(first, ""), Error);

    const qint64 id = add(*dm, "Иванов", 30, "М", "  Первая ");
    // Renaming a group does not rewrite the examinees' group text, which keeps the old name.
    dm->renameGroup(first, "Новая");
    dm->ReopenUserQuery();
    EXPECT_EQ(dm->userQuery().examinee(0).group, "  Первая ");

    // The editor shows no group for an examinee whose group no longer exists.
    EXPECT_EQ(groupToSelect(dm->groupNames(), dm->userQuery().examinee(0).group), "");
    // A group text that matches an existing name is selected as it is.
    EXPECT_EQ(groupToSelect(dm->groupNames(), "Вторая"), "Вторая");
    // Deleting a group removes only that entry and leaves the examinee's stored group text alone.
    dm->deleteGroup(first);
    EXPECT_EQ(dm->groupNames(), QStringList({"Вторая", "Вторая"}));
    dm->ReopenUserQuery();
    EXPECT_EQ(dm->userQuery().examinee(dm->userQuery().rowOfId(id)).group, "  Первая ");
}

} // namespace
} // namespace dovrel::test
