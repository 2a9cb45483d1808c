#pragma once
// The module list as the shell reads it: the sections of Dovrel_Mod.ini that may name a date column.

#include <QString>

#include <vector>

namespace dovrel {

// A section of Dovrel_Mod.ini whose name is a valid identifier (other sections are skipped: the name goes into
// statements as a column name).
struct ModuleInfo {
    QString name;         // section name: the date column and the name of both menu items
    QString field;        // "Menu": the USER column the grid column shows (the section name when the key is empty)
    QString caption;      // "Caption": both menu items
    QString shortCaption; // "ShortCaption": the grid column's title
    QString library;      // "Module": the library path; a bare or relative name is taken in the program folder
};
// The valid sections of program folder + "/Dovrel_Mod.ini" in file order.
std::vector<ModuleInfo> readModules();

} // namespace dovrel
