#include "StoredValue.h"

#include "Database.h"
#include "Errors.h"

namespace dovrel {

bool isSoundText(const QString& text)
{
    for (const QChar c : text)
        if (c.isNull() || c == QChar::ReplacementCharacter)
            return false;
    return true;
}

QString excerpt(const QString& value, int limit)
{
    qsizetype length = std::min<qsizetype>(value.size(), limit);
    // A pair of surrogates is one character: never cut between them.
    if (length < value.size() && length > 0 && value[length - 1].isHighSurrogate())
        --length;
    QString shown = value.left(length);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    if (length < value.size())
        shown += QChar(0x2026); // …
    return shown;
}

std::optional<qint64> storedInteger(const Column& column, qint64 min, qint64 max)
{
    if (column.isNull())
        return std::nullopt;
    if (column.isInteger()) {
        const qint64 value = column.getInt64();
        if (value >= min && value <= max)
            return value;
    }
    // A number in a text column (a server keeps protectable numbers in text; a file's integer column never holds a
    // number as text): in the one form a number is written.
    if (column.isText() && !columnText(column).isEmpty())
        return storedInteger(columnText(column), min, max);
    const QString shown = column.isBlob() ? QStringLiteral("двоичные данные, %1 байт").arg(column.getBytes())
                                          : QStringLiteral("«%1»").arg(excerpt(columnText(column)));
    // The stored text goes in last: a "%1" inside it must stay as it is.
    throw DataFormatError(QStringLiteral("%3 не является целым числом от %1 до %2").arg(min).arg(max).arg(shown));
}

std::optional<qint64> storedInteger(const QString& decimal, qint64 min, qint64 max)
{
    if (decimal.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = decimal.toLongLong(&ok);
    if (ok && value >= min && value <= max && decimal == QString::number(value))
        return value;
    throw DataFormatError(QStringLiteral("%3 не является целым числом от %1 до %2")
                              .arg(min)
                              .arg(max)
                              .arg(QStringLiteral("«%1»").arg(excerpt(decimal))));
}

} // namespace dovrel
