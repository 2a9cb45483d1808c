#pragma once
// Sorting of the examinee list: the entries of SortFields and "LastSorting", title clicks and sort marks.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dovrel {

// One entry of SortFields: a column of USER, ascending or descending.
struct SortEntry {
    QString column; // as the table spells it
    bool descending = false;
    bool operator==(const SortEntry&) const = default;
};

// An entry of SortFields or of "LastSorting" as text ("FIO", "AGE DESC", "age desc") checked against the columns
// of USER: the column compared without regard to letter case, optionally followed by DESC in any letter case.
// Anything else (an unknown column, ASC, a second word, punctuation) gives nothing.
std::optional<SortEntry> parseSortEntry(const QString& entry, const QStringList& userColumns);
// The valid entries of a list, in order; invalid ones dropped.
std::vector<SortEntry> validSortEntries(const QStringList& entries, const QStringList& userColumns);
// "FIO" or "AGE DESC".
QString sortEntryText(const SortEntry& entry);

// The sort state after a click on the title of `column` (field name, compared without regard to case):
// plain click — the clicked column alone, ascending unless it was ascending before (then descending);
// Ctrl-click — other columns kept; unsorted → appended ascending; ascending → descending in place;
// descending → removed, the later ones move up.
QStringList sortFieldsAfterTitleClick(const QStringList& sortFields, const QString& column, bool ctrl);

// What a title shows: its 1-based position in the order and its direction; nothing when the column is not sorted.
struct SortMark {
    int position = 0;
    bool descending = false;
};
std::optional<SortMark> sortMarkOf(const QStringList& sortFields, const QString& column);

} // namespace dovrel
