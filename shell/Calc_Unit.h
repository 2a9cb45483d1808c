#pragma once
// Plain rules of the examinee editor.

#include "ModuleExaminee.h"

#include <QString>
#include <QStringList>

namespace dovrel {

enum class AgeCheck { Valid, NotANumber, OutOfRange };
struct AgeInput {
    AgeCheck check = AgeCheck::NotANumber;
    int age = 0;
};
// The age field's text: a whole number from 5 to 120.
AgeInput checkAge(const QString& text);
constexpr int kMinAge = kMinExamineeAge; // the modules check stored ages against the same bounds
constexpr int kMaxAge = kMaxExamineeAge;

// "Женский" → "Ж", "Мужской" → "М", anything else → empty (no sex chosen).
QString sexLetter(const QString& word);
// "Ж" → "Женский", "М" → "Мужской", else empty.
QString sexWord(const QString& letter);
// The group the editor selects for a stored GROUP: the name itself when a group of that name exists, else empty.
QString groupToSelect(const QStringList& groupNames, const QString& stored);

// An examinee as the editor writes it.
struct ExamineeInput {
    QString fio; // stored as typed
    int age = 0;
    QString sex;   // "Ж" or "М"
    QString group; // empty when none
};

} // namespace dovrel
