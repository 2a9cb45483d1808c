#pragma once
// Stored values read back with the checks that the suite's own writing guarantees: a value in any other form is
// damage (a broken file, a foreign tool, an attacker), told to the user with a short excerpt of what is stored,
// never silently turned into another value.

#include <QString>

#include <optional>

namespace dovrel {

class Column;

// Whether a text read back from a database is whole: no NUL character and no byte that was not UTF-8 (which
// columnText() reads as U+FFFD). The suite writes neither into the answers, scores, rankings and sex letters it
// checks with this.
bool isSoundText(const QString& text);

// A value as a message quotes it: at most `limit` characters, a longer value cut with "…"; control characters
// and unreadable bytes are shown as "�". A message box with a whole megabyte of damaged value takes many seconds
// to appear and shows nothing useful.
QString excerpt(const QString& value, int limit = 60);

// A stored whole number from `min` to `max`, also as decimal text in the form a number is written ("42", not " 42"
// or "042"); nothing for NULL. Anything else (another text, a real number, a blob, a number out of range) throws
// DataFormatError whose message quotes the stored value: «30.7» не является целым числом от 5 до 120. The caller
// adds what the value is and whose.
std::optional<qint64> storedInteger(const Column& column, qint64 min, qint64 max);
// The same for a number kept as decimal text (a decrypted value); nothing for an empty text.
std::optional<qint64> storedInteger(const QString& decimal, qint64 min, qint64 max);

} // namespace dovrel
