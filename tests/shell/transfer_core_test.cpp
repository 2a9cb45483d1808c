// Cut, copy and paste of examinees between databases.
#include "CoreFixture.h"

namespace dovrel::test {
namespace {

class Transfer : public ShellCore {
protected:
    Transfer()
    {
        dm = openDataModule();
        target = dm->addDatabase("Цель", "");
        source = dm->addDatabase("Источник", "");
        ids << add(*dm, "Иванов", 40, "М", "Первая") << add(*dm, "О'Нил Анна", 25, "Ж", "")
            << add(*dm, "Петров", 33, "М", "Вторая") << add(*dm, "Оставшийся", 50);
        dm->connection().exec(QString("UPDATE \"USER\" SET \"QUINDAR\" = '2003-03-05' WHERE ID_USER = %1").arg(ids[0]));
        dm->ReopenUserQuery();
    }

    QStringList namesIn(int db)
    {
        dm->CurrentDbId = db;
        dm->ReopenUserQuery();
        return names(*dm);
    }

    std::unique_ptr<TDovrel_DataModule> dm;
    int source = 0;
    int target = 0;
    QList<qint64> ids;
};

TEST_F(Transfer, CopyThreeAndPasteTwiceGivesSixAndLeavesTheSource)
{
    EXPECT_FALSE(dm->clipboardFilled());
    EXPECT_EQ(dm->pasteExaminees(), 0); // nothing copied yet
    // Selection order, not list order.
    dm->copyExaminees({ids[2], ids[0], ids[1]});
    EXPECT_TRUE(dm->clipboardFilled());

    dm->CurrentDbId = target;
    EXPECT_EQ(dm->pasteExaminees(), 3);
    EXPECT_EQ(dm->pasteExaminees(), 3);
    dm->SortFields.clear(); // table order = insertion order
    EXPECT_EQ(namesIn(target), QStringList({"Петров", "Иванов", "О'Нил Анна", "Петров", "Иванов", "О'Нил Анна"}));
    EXPECT_EQ(namesIn(source).size(), 4);

    // New numbers, the same values, dates kept, an empty group back as null.
    dm->CurrentDbId = target;
    dm->ReopenUserQuery();
    const ExamineeModel& list = dm->userQuery();
    const Examinee ivanov = list.examinee(1);
    EXPECT_FALSE(ids.contains(ivanov.id));
    EXPECT_EQ(ivanov.dbId, target);
    EXPECT_EQ(ivanov.age, 40);
    EXPECT_EQ(ivanov.sex, "М");
    EXPECT_EQ(ivanov.group, "Первая");
    EXPECT_EQ(list.dateAt(1, "QUINDAR"), QDate(2003, 3, 5));
    EXPECT_FALSE(list.dateAt(0, "QUINDAR").isValid());
    auto q = dm->connection().prepare("SELECT count(*) FROM \"USER\" WHERE ID_DBUSER = ? AND \"GROUP\" IS NULL");
    q.bind(1, target);
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
}

TEST_F(Transfer, CutRemovesAtOnceAPasteRestoresAndASecondPasteDuplicates)
{
    dm->cutExaminees({ids[1], ids[3]});
    // The list is reloaded without them, before any paste.
    EXPECT_EQ(dm->userQuery().rowCount(), 2);
    EXPECT_EQ(dm->userQuery().rowOfId(ids[1]), -1);
    auto q = dm->connection().prepare("SELECT count(*) FROM \"USER\"");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
    q.reset();

    // The first paste after a cut moves them: same ID_USER, so their module results stay theirs.
    EXPECT_EQ(dm->pasteExaminees(), 2);
    EXPECT_EQ(dm->userQuery().rowCount(), 4); // reloaded after the paste
    EXPECT_NE(dm->userQuery().rowOfId(ids[1]), -1);
    EXPECT_NE(dm->userQuery().rowOfId(ids[3]), -1);
    // Pasted again, they are copies under new numbers.
    EXPECT_EQ(dm->pasteExaminees(), 2);
    EXPECT_EQ(dm->userQuery().rowCount(), 6);
    EXPECT_EQ(namesIn(source).count("О'Нил Анна"), 2);
}

TEST_F(Transfer, EachCopyReplacesTheClipboard)
{
    dm->copyExaminees({ids[0], ids[1]});
    dm->copyExaminees({ids[2]});
    dm->CurrentDbId = target;
    EXPECT_EQ(dm->pasteExaminees(), 1);
    EXPECT_EQ(names(*dm), QStringList({"Петров"}));
}

} // namespace
} // namespace dovrel::test
