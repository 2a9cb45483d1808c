// Search over the list in its current order, and SearchNext (F3).
#include "CoreFixture.h"

namespace dovrel::test {
namespace {

class Search : public ShellCore {
protected:
    Search()
    {
        dm = openWithDatabase();
        add(*dm, "Андреев", 3, "М", "Первая");
        add(*dm, "иванов Пётр", 30, "М", "");
        add(*dm, "Иван", 35, "М", "вторая");
        add(*dm, "ИВАНОВА", 13, "Ж", "");
        add(*dm, "Сидоров", 39, "М", "Вторая группа");
        add(*dm, "Ёлкин", 103, "М", "");
        dm->SortFields = {"FIO"};
        dm->ReopenUserQuery();
        // Андреев, Ёлкин, Иван, иванов Пётр, ИВАНОВА, Сидоров
    }

    QString fioAt(int row) { return row < 0 ? QString("-") : dm->userQuery().examinee(row).fio; }

    std::unique_ptr<TDovrel_DataModule> dm;
};

TEST_F(Search, FirstMatchInListOrderByBeginningOrWholeValue)
{
    struct Case {
        const char* field;
        const char* text;
        bool whole;
        const char* expected; // "-" for none
    };
    const Case cases[] = {
        {"FIO", "ива", false, "Иван"},
        {"FIO", "ИВАНОВ", false, "иванов Пётр"},
        {"FIO", "иванова", true, "ИВАНОВА"},
        {"FIO", "иванов", true, "-"},
        {"FIO", "елкин", false, "-"}, // ё and е differ for a search
        {"FIO", "ёлк", false, "Ёлкин"},
        {"FIO", "ИВАНОВ ПЁТР", true, "иванов Пётр"},
        {"FIO", "", false, "-"},      // an empty text finds nothing by beginning
        {"GROUP", "", true, "Ёлкин"}, // but finds the first empty value as a whole
        {"GROUP", "ВТОРАЯ", false, "Иван"},
        {"GROUP", "вторая", true, "Иван"},
        {"AGE", "3", false, "Андреев"},
        {"AGE", "3", true, "Андреев"},
        {"AGE", "10", false, "Ёлкин"},
        {"AGE", "13", true, "ИВАНОВА"},
        {"SEX", "М", true, "-"}, // not a search column
    };
    for (const Case& c : cases)
        EXPECT_EQ(fioAt(dm->Search(c.field, c.text, c.whole)), c.expected) << c.field << " " << c.text;
}

TEST_F(Search, AMatchIsRememberedAMissForgetsIt)
{
    EXPECT_GE(dm->Search("FIO", "ив", false), 0);
    EXPECT_EQ(dm->SearchField, "FIO");
    EXPECT_EQ(dm->SearchText, "ив");
    EXPECT_FALSE(dm->SearchWholeWord);
    EXPECT_EQ(dm->Search("FIO", "Яковлев", true), -1);
    EXPECT_FALSE(dm->searchRemembered());
    EXPECT_EQ(dm->SearchText, "");
    EXPECT_EQ(dm->SearchNext(0), -1);
}

TEST_F(Search, SearchNextGoesOnFromTheNextRowAndStopsAtTheEnd)
{
    int row = dm->Search("AGE", "3", false);
    QStringList found{fioAt(row)};
    while ((row = dm->SearchNext(row)) >= 0)
        found << fioAt(row);
    EXPECT_EQ(found, QStringList({"Андреев", "Иван", "иванов Пётр", "Сидоров"}));
    // Past the last match nothing is found, and the search stays remembered.
    EXPECT_EQ(dm->SearchNext(dm->userQuery().rowCount() - 1), -1);
    EXPECT_TRUE(dm->searchRemembered());
    EXPECT_EQ(fioAt(dm->SearchNext(0)), "Иван");
}

} // namespace
} // namespace dovrel::test
