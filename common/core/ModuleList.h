#pragma once
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace dovrel {

// One section of the module list Dovrel_Mod.ini: a test module the shell offers.
struct ModuleSection {
    QString name;                        // section name: the module's date column and menu item name
    QList<QPair<QString, QString>> keys; // key = value, in file order

    // The value of a key, keys compared without regard to letter case; empty when absent.
    QString value(const QString& key) const;
};

// Reads an ini file's sections in file order (QSettings would sort them, and the order of the sections is the
// order of the grid columns and menu items). An absent or unreadable file gives no sections.
// Lines: "[Name]", "key=value", blank lines and comments beginning with ";" or "#". Text is UTF-8.
std::vector<ModuleSection> readModuleList(const QString& path);

// program folder + "/Dovrel_Mod.ini"
QString moduleListPath();

} // namespace dovrel
