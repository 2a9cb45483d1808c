// The examinee list: sort entries, title clicks, the order of the rows, the model's texts, the current examinee.
#include "CoreFixture.h"
#include "Sorting.h"

namespace dovrel::test {
namespace {

using ExamineeList = ShellCore;

// The columns the sort parser accepts. An entry that names anything else gives no SortEntry.
const QStringList kColumns{"ID_USER", "ID_DBUSER", "FIO", "AGE", "SEX", "GROUP", "QUINDAR"};

TEST(SortEntries, OnlyAKnownColumnOptionallyFollowedByDesc)
{
    struct Case {
        const char* text;
        std::optional<SortEntry> expected;
    };
    // An accepted entry is one known column in any letter case, with any spaces around it,
    // optionally followed by DESC in any case. The result uses the column's spelling from
    // kColumns. ASC, a repeated DESC, quotes, punctuation, a second column, an appended statement
    // and empty text all give nullopt.
    const Case cases[] = {
        {"FIO", SortEntry{"FIO", false}},
        {"fio", SortEntry{"FIO", false}},
        {"AGE DESC", SortEntry{"AGE", true}},
        {"  age   desc ", SortEntry{"AGE", true}},
        {"group Desc", SortEntry{"GROUP", true}},
        {"quindar", SortEntry{"QUINDAR", false}},
        {"AGE ASC", std::nullopt},
        {"AGE DESC DESC", std::nullopt},
        {"NAME", std::nullopt},
        {"\"FIO\"", std::nullopt},
        {"FIO--", std::nullopt},
        {"FIO, AGE", std::nullopt},
        {"1; DELETE FROM USER", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSortEntry(c.text, kColumns), c.expected) << c.text;
}

TEST(TitleClicks, PlainAndCtrlClicksChangeTheSortState)
{
    struct Case {
        QStringList before;
        const char* column;
        bool ctrl;
        QStringList after;
    };
    // Without Ctrl, clicking the sole ascending key makes it descending. Any other plain click
    // leaves that column alone and ascending, so a descending key turns ascending. With Ctrl, the
    // column steps through the list in place: if absent it is appended ascending, if ascending it
    // turns descending, and if descending it is removed. For example, {"FIO", "AGE DESC"} with a
    // Ctrl click on AGE gives {"FIO"}.
    const Case cases[] = {
        {{"FIO"}, "FIO", false, {"FIO DESC"}},
        {{"FIO DESC"}, "FIO", false, {"FIO"}},
        {{"fio"}, "FIO", false, {"FIO DESC"}}, // the default entry is the same column
        {{"FIO"}, "AGE", false, {"AGE"}},
        {{"FIO DESC", "AGE"}, "FIO", false, {"FIO"}},
        {{"FIO", "AGE DESC"}, "AGE", false, {"AGE"}}, // descending becomes ascending, alone
        {{}, "SEX", false, {"SEX"}},
        {{"FIO"}, "AGE", true, {"FIO", "AGE"}},
        {{"FIO", "AGE"}, "AGE", true, {"FIO", "AGE DESC"}},
        {{"FIO", "AGE DESC"}, "AGE", true, {"FIO"}},
        {{"FIO", "AGE", "SEX"}, "FIO", true, {"FIO DESC", "AGE", "SEX"}},
        {{"FIO DESC", "AGE", "SEX"}, "FIO", true, {"AGE", "SEX"}},
        {{"FIO DESC"}, "FIO", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sortFieldsAfterTitleClick(c.before, c.column, c.ctrl), c.after)
            << c.before.join(',').toStdString() << " click " << c.column << (c.ctrl ? " with Ctrl" : "");
}

TEST(TitleClicks, MarksGivePositionAndDirection)
{
    // Positions count from 1 in list order. The lookup ignores the letter case of the stored
    // entry, so "fio" marks FIO. A column not in the list gets no mark.
    const QStringList fields{"fio", "AGE DESC"};
    ASSERT_TRUE(sortMarkOf(fields, "FIO").has_value());
    EXPECT_EQ(sortMarkOf(fields, "FIO")->position, 1);
    EXPECT_FALSE(sortMarkOf(fields, "FIO")->descending);
    EXPECT_EQ(sortMarkOf(fields, "AGE")->position, 2);
    EXPECT_TRUE(sortMarkOf(fields, "AGE")->descending);
    EXPECT_FALSE(sortMarkOf(fields, "SEX").has_value());
}

TEST_F(ExamineeList, TheOrderClauseTakesOnlyValidEntriesQuoted)
{
    auto dm = openWithDatabase();
    // The unknown column and the entry with an appended statement are dropped. Only FIO, AGE DESC
    // and QUINDAR remain, in that order.
    dm->SortFields = {"fio", "AGE DESC", "nosuch", "QUINDAR", "SEX; DROP TABLE USER"};
    dm->ReopenUserQuery();
    // Each column as the database declares it (a server folds the unquoted FIO to fio), texts in Russian order
    // without regard to case, numbers and dates as they are.
    const QStringList columns = dm->userColumns();
    // Finds the column's name as the database reports it and quotes it, so the expected clause
    // uses the same spelling the code must use.
    const auto declared = [&](const QString& name) {
        for (const QString& c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return quoteIdentifier(c);
        return QString();
    };
    // A server orders the age it keeps in text as a number, and empty values first as a file does.
    const bool server = dm->connection().onServer();
    const QString nullsFirst = server ? QStringLiteral(" NULLS FIRST") : QString();
    const QString nullsLast = server ? QStringLiteral(" NULLS LAST") : QString();
    // On a file the clause is the case-blind FIO, then AGE DESC, then QUINDAR. On a server each
    // ascending key also gets NULLS FIRST, the descending one gets NULLS LAST, and AGE is cast to
    // bigint.
    EXPECT_EQ(dm->orderClause(),
              QStringLiteral(" ORDER BY %1%4, %2 DESC%5, %3%4")
                  .arg(dm->connection().noCase(declared("FIO")),
                       server ? QStringLiteral("CAST(%1 AS bigint)").arg(declared("AGE")) : declared("AGE"),
                       declared("QUINDAR"), nullsFirst, nullsLast));
    // An empty sort list gives no ORDER BY at all.
    dm->SortFields.clear();
    dm->ReopenUserQuery();
    EXPECT_EQ(dm->orderClause(), "");
}

TEST_F(ExamineeList, AgesAreOrderedAsNumbersWithAMissingOneAsTheSmallest)
{
    auto dm = openWithDatabase();
    add(*dm, "Сто", 100);
    add(*dm, "Девять", 9);
    add(*dm, "Никакой", 0);
    add(*dm, "Десять", 10);
    // The NULL age is written directly, since add takes a number.
    dm->connection().exec(QStringLiteral("UPDATE \"USER\" SET AGE = NULL WHERE FIO = 'Никакой'"));
    dm->SortFields = {"AGE"};
    dm->ReopenUserQuery();
    // 9 before 10 before 100 shows the ages are ordered as numbers, not as text. The NULL age
    // comes first going up and last going down.
    EXPECT_EQ(names(*dm), QStringList({"Никакой", "Девять", "Десять", "Сто"}));
    dm->SortFields = {"AGE DESC"};
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm), QStringList({"Сто", "Десять", "Девять", "Никакой"}));
}

TEST_F(ExamineeList, RowsFollowTheSortFieldsWithRussianOrderAndNoLetterCase)
{
    auto dm = openWithDatabase();
    add(*dm, "Петров", 20);
    add(*dm, "иванов", 33);
    add(*dm, "Smith", 50);
    add(*dm, "ПЕТРОВ", 40);
    add(*dm, "Ёжиков", 25);
    add(*dm, "АНДРЕЕВ", 61);
    add(*dm, "Егоров", 18);
    add(*dm, "петров", 30);
    add(*dm, "Иванова", 33);
    // Another database's examinee never shows.
    dm->addDatabase("Другая", "");
    add(*dm, "Аааа", 10);
    // "Аааа" was added while the new database was current, and it must appear in none of the lists
    // below.
    dm->CurrentDbId = dm->databases()[1].id;

    dm->SortFields = sortFieldsAfterTitleClick({"fio"}, "AGE", true); // FIO, then AGE ascending
    dm->ReopenUserQuery();
    // Letter case is ignored and Ё follows Е. The three spellings of Петров tie on the name, so
    // AGE ascending (20, 30, 40) orders them. The Latin name comes after the Cyrillic ones.
    EXPECT_EQ(names(*dm),
              QStringList({"АНДРЕЕВ", "Егоров", "Ёжиков", "иванов", "Иванова", "Петров", "петров", "ПЕТРОВ", "Smith"}));

    dm->SortFields = sortFieldsAfterTitleClick(dm->SortFields, "AGE", true); // FIO, then AGE descending
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm),
              QStringList({"АНДРЕЕВ", "Егоров", "Ёжиков", "иванов", "Иванова", "ПЕТРОВ", "петров", "Петров", "Smith"}));

    dm->SortFields = sortFieldsAfterTitleClick(dm->SortFields, "FIO", false); // FIO descending alone
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm).first(), "Smith");
    EXPECT_EQ(names(*dm).last(), "АНДРЕЕВ");
}

TEST_F(ExamineeList, TheSameExamineeIsFoundAfterAReSort)
{
    auto dm = openWithDatabase();
    // Ages are 5 + (i*37) % 100, which scatters them over 5..104. For i = 7 that gives 5 + 259 %
    // 100 = 64, so sorting by age moves row 7 elsewhere.
    for (int i = 0; i < 50; ++i)
        add(*dm, QString("Фамилия %1").arg(i, 2, 10, QChar('0')), 5 + (i * 37) % 100);
    dm->ReopenUserQuery();
    const ExamineeModel& list = dm->userQuery();
    const qint64 current = list.idAt(7);
    const int ageBefore = *list.examinee(7).age;

    dm->SortFields = sortFieldsAfterTitleClick(dm->SortFields, "AGE", false);
    dm->ReopenUserQuery();
    // list was taken before the reopen and is read after it, so ReopenUserQuery has to refresh the
    // same model object.
    const int row = list.rowOfId(current);
    ASSERT_GE(row, 0);
    EXPECT_NE(row, 7);
    EXPECT_EQ(list.idAt(row), current);
    EXPECT_EQ(*list.examinee(row).age, ageBefore);
    // An id that is not in the list gives -1.
    EXPECT_EQ(list.rowOfId(current + 1000), -1);
}

TEST_F(ExamineeList, TheModelShowsDatesAgesAndTitlesAsTheGridNeedsThem)
{
    auto dm = openWithDatabase();
    const qint64 tested = add(*dm, "Иванов", 40, "М", "Первая");
    add(*dm, "Петрова", 30, "Ж");
    dm->connection().exec(
        QString("UPDATE \"USER\" SET \"QUINDAR\" = '2003-03-05', AGE = NULL WHERE ID_USER = %1").arg(tested));
    dm->ReopenUserQuery();
    const ExamineeModel& list = dm->userQuery();

    // Three date columns follow the fixed columns, and QUINDAR is the first of them.
    ASSERT_EQ(list.columnCount(), ExamineeModel::FirstDateColumn + 3);
    // columnOfField ignores letter case, and fieldOf gives the field name back for a column.
    const int quindar = list.columnOfField("quindar");
    EXPECT_EQ(quindar, ExamineeModel::FirstDateColumn);
    EXPECT_EQ(list.fieldOf(list.columnOfField("SARVIK")), "SARVIK");
    EXPECT_EQ(list.headerData(ExamineeModel::FioColumn, Qt::Horizontal).toString(), "Фамилия, имя, отчество");
    EXPECT_EQ(list.headerData(quindar, Qt::Horizontal).toString(), "16 PF");
    EXPECT_EQ(list.headerData(ExamineeModel::GroupColumn, Qt::Horizontal, ExamineeModel::FieldRole).toString(),
              "GROUP");

    const int row = list.rowOfId(tested);
    // There are only two rows, so the other row is 1 minus this one.
    const int other = 1 - row;
    // Dates show as day.month.year. A missing date and a NULL age both show as empty text, and the
    // examinee's age is then empty.
    EXPECT_EQ(list.data(list.index(row, quindar)).toString(), "05.03.2003");
    EXPECT_EQ(list.data(list.index(other, quindar)).toString(), "");
    EXPECT_EQ(list.data(list.index(row, ExamineeModel::AgeColumn)).toString(), "");
    EXPECT_FALSE(list.examinee(row).age.has_value());
    EXPECT_EQ(list.data(list.index(other, ExamineeModel::AgeColumn)).toString(), "30");
    EXPECT_EQ(list.data(list.index(other, ExamineeModel::SexColumn)).toString(), "Ж");
    EXPECT_EQ(list.data(list.index(row, ExamineeModel::GroupColumn)).toString(), "Первая");
    // Age cells are centred.
    EXPECT_EQ(list.data(list.index(other, ExamineeModel::AgeColumn), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);
    // IdRole gives the row's examinee id.
    EXPECT_EQ(list.data(list.index(row, 0), ExamineeModel::IdRole).toLongLong(), tested);
}

} // namespace
} // namespace dovrel::test
