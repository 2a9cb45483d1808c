// Plain rules of the examinee editor.
#include "Calc_Unit.h"

namespace dovrel {

// The text is trimmed before parsing: " 42 " gives Valid 42, "abc" NotANumber 0, and "200"
// OutOfRange 200, keeping the number read.
AgeInput checkAge(const QString& text)
{
    bool ok = false;
    const int age = text.trimmed().toInt(&ok);
    if (!ok)
        return {AgeCheck::NotANumber, 0};
    if (age < kMinAge || age > kMaxAge)
        return {AgeCheck::OutOfRange, age};
    return {AgeCheck::Valid, age};
}

// The word must match exactly, with no trimming and no case folding.
QString sexLetter(const QString& word)
{
    if (word == QStringLiteral("Женский"))
        return QStringLiteral("Ж");
    if (word == QStringLiteral("Мужской"))
        return QStringLiteral("М");
    return {};
}

QString sexWord(const QString& letter)
{
    if (letter == QStringLiteral("Ж"))
        return QStringLiteral("Женский");
    if (letter == QStringLiteral("М"))
        return QStringLiteral("Мужской");
    return {};
}

// The comparison is exact and case sensitive.
QString groupToSelect(const QStringList& groupNames, const QString& stored)
{
    return groupNames.contains(stored) ? stored : QString();
}

} // namespace dovrel
