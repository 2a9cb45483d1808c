// Sort entries, title clicks and sort marks of the examinee list.
#include "Sorting.h"

#include <QRegularExpression>

namespace dovrel {

std::optional<SortEntry> parseSortEntry(const QString& entry, const QStringList& userColumns)
{
    // "LastSorting" is a file the user can edit, and the entry ends up in an order clause: only a known column,
    // optionally followed by DESC, passes.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(DESC))?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(entry);
    if (!m.hasMatch())
        return std::nullopt;
    const QString name = m.captured(1);
    for (const QString& column : userColumns)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return SortEntry{column, m.capturedLength(2) > 0};
    return std::nullopt;
}

std::vector<SortEntry> validSortEntries(const QStringList& entries, const QStringList& userColumns)
{
    std::vector<SortEntry> out;
    for (const QString& e : entries)
        if (auto parsed = parseSortEntry(e, userColumns))
            out.push_back(*parsed);
    return out;
}

QString sortEntryText(const SortEntry& entry)
{
    return entry.descending ? entry.column + QStringLiteral(" DESC") : entry.column;
}

namespace {

// The entries as (column, descending) without checking columns: the title clicks work on what the list shows.
struct LooseEntry {
    QString column;
    bool descending;
};

std::optional<LooseEntry> looseEntry(const QString& entry)
{
    const QStringList words = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const bool desc = words.size() > 1 && words.last().compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
    return LooseEntry{words.first(), desc};
}

} // namespace

QStringList sortFieldsAfterTitleClick(const QStringList& sortFields, const QString& column, bool ctrl)
{
    std::optional<bool> wasDescending;
    qsizetype at = -1;
    for (qsizetype i = 0; i < sortFields.size(); ++i) {
        const auto e = looseEntry(sortFields[i]);
        if (e && e->column.compare(column, Qt::CaseInsensitive) == 0) {
            wasDescending = e->descending;
            at = i;
            break;
        }
    }
    const QString ascending = column;
    const QString descending = column + QStringLiteral(" DESC");

    if (!ctrl) {
        // Unsorted or descending becomes ascending; ascending becomes descending; the only sort column.
        const bool toDescending = wasDescending.has_value() && !*wasDescending;
        return QStringList{toDescending ? descending : ascending};
    }
    QStringList out = sortFields;
    if (!wasDescending.has_value())
        out.append(ascending);
    else if (!*wasDescending)
        out[at] = descending;
    else
        out.removeAt(at);
    return out;
}

std::optional<SortMark> sortMarkOf(const QStringList& sortFields, const QString& column)
{
    for (qsizetype i = 0; i < sortFields.size(); ++i) {
        const auto e = looseEntry(sortFields[i]);
        if (e && e->column.compare(column, Qt::CaseInsensitive) == 0)
            return SortMark{static_cast<int>(i) + 1, e->descending};
    }
    return std::nullopt;
}

} // namespace dovrel
