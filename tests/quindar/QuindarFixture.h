#pragma once
// Small content databases and examinee rows for the Quindar tests.
#include "Calc_Unit.h"
#include "Gui.h"
#include "TestSupport.h"

#include <QString>

#include <optional>
#include <vector>

namespace dovrel::test {
class TempProgramFolder;
}

namespace quindar::test {

// The examinee of the Quindar tests.
struct Examinee : dovrel::test::ExamineeRecord {
    Examinee()
        : ExamineeRecord{1, "Петрова Анна Сергеевна", "Ж", 30, "Группа 1", {}, false}
    {}
};

using dovrel::test::child;
using dovrel::test::click;
using dovrel::test::press;

struct AgeRow {
    int id = 0;
    QString sex;
    int ageMin = 0;
    int ageMax = 0;
};

// Content tables written into <program folder>/DB/Quindar/content.db with the columns the content compiler gives.
struct ContentTables {
    std::vector<KeyRow> keys;
    std::vector<AgeRow> ages;
    std::vector<std::pair<int, Band>> norm; // (ID_Age, band)
    std::vector<Band> normSecond;
    int questionCount = 3; // statements "Утверждение n (A)" with answers "n.1" ...
};

// Every primary raw score 0..26 of group idAge falls into one band: 0..2 -> 1, 3..5 -> 2, ..., 24..26 -> 9.
std::vector<std::pair<int, Band>> fullNorm(int idAge);
// Every second-order sum falls into one band: up to 49 -> 3, from 50 -> 7.
std::vector<Band> fullNormSecond();
// One group per sex, 16..120 years, with full norms; no keys.
ContentTables plainContent();

void writeContent(const ContentTables& tables);

// Puts a row into DB/Quindar/user.db as a previous call left it (the table made by the module itself).
void storeUserRow(const UserRow& row, bool typeFormNull = false);

} // namespace quindar::test

namespace quindar::test {
// What DB/Quindar/user.db holds for an examinee, read through the module's data module.
std::optional<UserRow> storedRow(int userId);
// A program folder for calling the built library: Quindar.so, its content, instruction and help.
void copyModule(dovrel::test::TempProgramFolder& folder);
} // namespace quindar::test
