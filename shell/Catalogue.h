#pragma once
// The catalogue of examinee databases (table "DB"): what the chooser and the database form show and check.
// The operations are those of the shell's data module (DataMod.h); their statements are in Catalogue.cpp.

#include <QString>

namespace dovrel {

// An examinee database of the catalogue.
struct ExamineeDatabase {
    int id = 0; // ID_DB
    QString name;
    bool hasPassword = false;
};

// Why the database form's OK stays in the form.
enum class DbFormRefusal { None, PasswordsDiffer, NameTaken };

} // namespace dovrel
