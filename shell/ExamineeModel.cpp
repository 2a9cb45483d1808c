// The examinee list as an item model: rows fetched once per reload into plain vectors.
#include "ExamineeModel.h"

#include "Database.h"
#include "FieldCipher.h"

#include "RuDate.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>

namespace dovrel {

namespace {

// Marks a null AGE in Row::age: data and searchValue show it as empty text, examinee leaves the
// optional empty, and sortRows maps it to the smallest qint64 so it sorts first.
constexpr qint32 kNoAge = std::numeric_limits<qint32>::min();
// Also stands for a malformed date; dateOf turns it back into an invalid QDate.
constexpr qint32 kNoDate = 0; // a Julian day number no examinee's test date can have

// Field names of the five fixed columns, indexed by Column; the caller must pass 0 to 4, which
// fieldOf ensures by checking against FirstDateColumn.
const QString& fixedField(int column)
{
    static const QString fields[] = {QStringLiteral("ID_USER"), QStringLiteral("FIO"), QStringLiteral("AGE"),
                                     QStringLiteral("SEX"), QStringLiteral("GROUP")};
    return fields[column];
}

// Every column past SexColumn falls to the default and gets the group title; headerData calls this
// only for fixed sections.
QString fixedTitle(int column)
{
    switch (column) {
    case ExamineeModel::IdColumn:
        return QStringLiteral("Номер");
    case ExamineeModel::FioColumn:
        return QStringLiteral("Фамилия, имя, отчество");
    case ExamineeModel::AgeColumn:
        return QStringLiteral("Возраст");
    case ExamineeModel::SexColumn:
        return QStringLiteral("Пол");
    default:
        return QStringLiteral("Группа");
    }
}

// Dates are stored as ISO text ("2003-03-05"); parsing by hand keeps a reload of 100,000 rows cheap.
qint32 julianDayOf(const char* text)
{
    // A null column arrives as a null pointer.
    if (!text)
        return kNoDate;
    // A non-digit makes the part -1, which no QDate accepts, so "2003-0x-05" ends as kNoDate.
    auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    // The first ten characters are checked for the terminator before any is read, so a short text
    // is never read past its end; text after the tenth character is ignored.
    for (int i = 0; i < 10; ++i)
        if (text[i] == '\0')
            return kNoDate;
    if (text[4] != '-' || text[7] != '-')
        return kNoDate;
    // "2003-03-05" gives QDate(2003, 3, 5), Julian day 2452704.
    const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
    return d.isValid() ? static_cast<qint32>(d.toJulianDay()) : kNoDate;
}

QDate dateOf(qint32 jd)
{
    return jd == kNoDate ? QDate() : QDate::fromJulianDay(jd);
}

} // namespace

// One examinee's fixed columns; its dates are kept apart in Store::dates so a row holds no
// per-module objects.
struct ExamineeModel::Row {
    qint64 id = 0;
    qint64 dbId = 0;
    qint32 age = kNoAge;
    QString fio;
    QString sex;
    QString group;
};

// rows and dates run in parallel: row i owns dateCount() entries of dates starting at i ×
// dateCount(), and rowOfId maps ID_USER to the index in rows, rebuilt after each load and sort.
struct ExamineeModel::Store {
    std::vector<Row> rows;
    std::vector<qint32> dates; // rows × dateFields, row-major
    QStringList dateFields;
    QStringList dateTitles;
    QHash<qint64, int> rowOfId;

    int dateCount() const { return static_cast<int>(dateFields.size()); }
    // With 3 date fields, row 2 and k 1 read index 2 × 3 + 1 = 7.
    qint32 date(int row, int k) const { return dates[static_cast<size_t>(row) * dateFields.size() + k]; }
};

ExamineeModel::ExamineeModel(QObject* parent)
    : QAbstractTableModel(parent)
    , store_(std::make_unique<Store>())
{}

ExamineeModel::~ExamineeModel() = default;

int ExamineeModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(store_->rows.size());
}

int ExamineeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FirstDateColumn + store_->dateCount();
}

QVariant ExamineeModel::data(const QModelIndex& index, int role) const
{
    // Indexes are checked against the current size, so a view holding an index from before a reset
    // gets an empty value.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row& r = store_->rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case IdColumn:
            return QString::number(r.id);
        case FioColumn:
            return r.fio;
        case AgeColumn:
            return r.age == kNoAge ? QString() : QString::number(r.age);
        case SexColumn:
            return r.sex;
        case GroupColumn:
            return r.group;
        default:
            // Columns from FirstDateColumn on index the row's dates: the column right after GROUP
            // is the first module's date.
            return shortDate(dateOf(store_->date(index.row(), column - FirstDateColumn)));
        }
    case Qt::TextAlignmentRole:
        // Only AGE and SEX are centred; other columns keep the view's default alignment.
        if (column == AgeColumn || column == SexColumn)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    case FieldRole:
        return fieldOf(column);
    case IdRole:
        return r.id;
    default:
        return {};
    }
}

QVariant ExamineeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections get the base class defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section < FirstDateColumn ? fixedTitle(section) : store_->dateTitles[section - FirstDateColumn];
    if (role == FieldRole)
        return fieldOf(section);
    return {};
}

Examinee ExamineeModel::examinee(int row) const
{
    // at throws std::out_of_range for a row outside the list, so a caller passing -1 from rowOfId
    // gets an exception.
    const Row& r = store_->rows.at(static_cast<size_t>(row));
    Examinee e;
    e.id = r.id;
    e.dbId = r.dbId;
    e.fio = r.fio;
    if (r.age != kNoAge)
        e.age = r.age;
    e.sex = r.sex;
    e.group = r.group;
    for (int k = 0; k < store_->dateCount(); ++k)
        e.dates.append(dateOf(store_->date(row, k)));
    return e;
}

qint64 ExamineeModel::idAt(int row) const
{
    // 0 is returned for a row outside the list.
    return row >= 0 && row < rowCount() ? store_->rows[static_cast<size_t>(row)].id : 0;
}

int ExamineeModel::rowOfId(qint64 id) const
{
    return store_->rowOfId.value(id, -1);
}

int ExamineeModel::columnOfField(const QString& field) const
{
    // A linear scan of the columns, ignoring case: "fio" returns FioColumn.
    for (int c = 0; c < columnCount(); ++c)
        if (fieldOf(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString ExamineeModel::fieldOf(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return column < FirstDateColumn ? fixedField(column) : store_->dateFields[column - FirstDateColumn];
}

QDate ExamineeModel::dateAt(int row, const QString& field) const
{
    const int column = columnOfField(field);
    // column below FirstDateColumn covers both a missing field (-1) and a fixed column, neither of
    // which holds a date.
    if (row < 0 || row >= rowCount() || column < FirstDateColumn)
        return {};
    return dateOf(store_->date(row, column - FirstDateColumn));
}

// SEX and any field not listed give empty text; at throws for a bad row.
QString ExamineeModel::searchValue(int row, const QString& field) const
{
    const Row& r = store_->rows.at(static_cast<size_t>(row));
    if (field.compare(QStringLiteral("FIO"), Qt::CaseInsensitive) == 0)
        return r.fio;
    if (field.compare(QStringLiteral("AGE"), Qt::CaseInsensitive) == 0)
        return r.age == kNoAge ? QString() : QString::number(r.age);
    if (field.compare(QStringLiteral("GROUP"), Qt::CaseInsensitive) == 0)
        return r.group;
    return {};
}

// Rows go too, because each row's dates follow the old column count and would be read with the
// wrong stride; the model is reset so views learn the new column count.
void ExamineeModel::setModuleColumns(const std::vector<ModuleInfo>& modules)
{
    beginResetModel();
    store_->rows.clear();
    store_->dates.clear();
    store_->rowOfId.clear();
    store_->dateFields.clear();
    store_->dateTitles.clear();
    for (const ModuleInfo& m : modules) {
        store_->dateFields << m.field;
        store_->dateTitles << m.shortCaption;
    }
    endResetModel();
}

QStringList ExamineeModel::dateFields() const
{
    return store_->dateFields;
}

void ExamineeModel::load(Statement& statement, const SecureKey* databaseKey)
{
    beginResetModel();
    Store& s = *store_;
    s.rows.clear();
    s.dates.clear();
    s.rowOfId.clear();
    const int n = s.dateCount();
    // Reads column i as text through columnText.
    auto text = [&](int i) { return columnText(statement.getColumn(i)); };
    // unwrapExamineeKey overwrites this key for each row, so no key is kept from one row to the
    // next.
    SecureKey dataKey; // one guarded allocation for all rows
    // A protected value: an empty one stays empty (nothing to hide), any other must decrypt at its place.
    auto clear = [&](int i, const QString& column, qint64 id) {
        const QString stored = text(i);
        // The place passed to the decryption combines the column name and the examinee's ID_USER.
        return stored.isEmpty() ? stored : decryptText(dataKey, shellPlace(column, id), stored);
    };
    try {
        while (statement.executeStep()) {
            Row r;
            r.id = statement.getColumn(0).getInt64();
            r.dbId = statement.getColumn(1).getInt64();
            const auto age = statement.getColumn(3);
            // In a protected database the wrapped key comes after the n date columns, at 6 + n,
            // and is unwrapped before any of the row's values are decrypted.
            if (databaseKey) {
                unwrapExamineeKey(*databaseKey, r.id, text(6 + n), dataKey);
                r.fio = clear(2, QStringLiteral("FIO"), r.id);
                // Nullness is read from the stored column before decrypting, so a null AGE stays
                // kNoAge.
                r.age =
                    age.isNull()
                        ? kNoAge
                        : static_cast<qint32>(decryptNumber(dataKey, shellPlace(QStringLiteral("AGE"), r.id), text(3)));
                r.sex = clear(4, QStringLiteral("SEX"), r.id);
                r.group = clear(5, QStringLiteral("GROUP"), r.id);
            } else {
                r.fio = text(2);
                r.age = age.isNull() ? kNoAge : age.getInt();
                r.sex = text(4);
                r.group = text(5);
            }
            // Each row appends exactly n dates, keeping the stride Store::date relies on.
            for (int k = 0; k < n; ++k) {
                const auto d = statement.getColumn(6 + k);
                s.dates.push_back(d.isNull() ? kNoDate : julianDayOf(d.getText()));
            }
            s.rows.push_back(std::move(r));
        }
    } catch (...) {
        s.rows.clear();
        s.dates.clear();
        endResetModel();
        throw;
    }
    s.rowOfId.reserve(static_cast<qsizetype>(s.rows.size()));
    // Built after every row is in place; a repeated ID_USER would leave the later row in the
    // index, as QHash::insert replaces.
    for (size_t i = 0; i < s.rows.size(); ++i)
        s.rowOfId.insert(s.rows[i].id, static_cast<int>(i));
    endResetModel();
}

namespace {
// The texts' places in Russian order without regard to case, equal texts (in that order) sharing one: each
// distinct text gets its collation key once, so a column of few distinct values (sex, groups, common names) costs
// little more than its numbers.
std::vector<qint64> noCaseRanks(const std::vector<const QString*>& texts)
{
    QHash<QString, int> distinctIndex;
    std::vector<const QString*> distinct;
    std::vector<int> indexOf(texts.size());
    // Texts are first made distinct by exact value, so "Иванов" and "иванов" are two entries here,
    // yet their keys compare equal below.
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto found = distinctIndex.constFind(*texts[i]);
        if (found != distinctIndex.constEnd()) {
            indexOf[i] = found.value();
        } else {
            indexOf[i] = static_cast<int>(distinct.size());
            distinctIndex.insert(*texts[i], indexOf[i]);
            distinct.push_back(texts[i]);
        }
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (const QString* t : distinct)
        keys.push_back(noCaseSortKey(*t));
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes of distinct texts rather than the keys themselves.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<qint64> rank(distinct.size());
    for (size_t k = 0; k < order.size(); ++k)
        rank[order[k]] = k > 0 && keys[order[k]].compare(keys[order[k - 1]]) == 0 ? rank[order[k - 1]] : qint64(k);
    std::vector<qint64> out(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        out[i] = rank[indexOf[i]];
    return out;
}
} // namespace

// Replaces every text, age and date by a number per sort entry, then sorts a permutation of row
// indexes on those numbers and rebuilds rows and dates in the new order.
void ExamineeModel::sortRows(const std::vector<SortEntry>& order)
{
    Store& s = *store_;
    const size_t count = s.rows.size();
    // One number per row and entry: texts by their place in Russian order, the rest as numbers (Julian days for
    // dates).
    struct Entry {
        bool descending = false;
        std::vector<qint64> numbers;
    };
    std::vector<Entry> entries;
    for (const SortEntry& e : order) {
        Entry entry;
        entry.descending = e.descending;
        const int column = columnOfField(e.column);
        if (column == FioColumn || column == SexColumn || column == GroupColumn) {
            std::vector<const QString*> texts;
            texts.reserve(count);
            for (const Row& r : s.rows)
                texts.push_back(column == FioColumn ? &r.fio : column == SexColumn ? &r.sex : &r.group);
            entry.numbers = noCaseRanks(texts);
        } else if (column >= 0 || e.column.compare(QStringLiteral("ID_DBUSER"), Qt::CaseInsensitive) == 0) {
            entry.numbers.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                const Row& r = s.rows[i];
                // A null age sorts first, as NULL does in an order clause; so does a date never set (0).
                entry.numbers.push_back(column == IdColumn ? r.id
                                        : column == AgeColumn
                                            ? (r.age == kNoAge ? std::numeric_limits<qint64>::min() : qint64(r.age))
                                        : column < 0 ? r.dbId
                                                     : qint64(s.date(int(i), column - FirstDateColumn)));
            }
        } else {
            // A field the model does not know adds no entry.
            continue;
        }
        entries.push_back(std::move(entry));
    }
    // With no usable entry the rows keep their order and views see no reset.
    if (entries.empty())
        return;

    std::vector<int> permutation(count);
    std::iota(permutation.begin(), permutation.end(), 0);
    // stable_sort over an identity permutation keeps rows equal in every entry in their current
    // order; a descending entry reverses only its own comparison.
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        for (const Entry& e : entries)
            if (e.numbers[a] != e.numbers[b])
                return e.descending ? e.numbers[a] > e.numbers[b] : e.numbers[a] < e.numbers[b];
        return false;
    });

    // The reset starts only after the ordering work, just before the storage changes.
    beginResetModel();
    std::vector<Row> rows;
    rows.reserve(count);
    std::vector<qint32> dates;
    dates.reserve(s.dates.size());
    const int n = s.dateCount();
    for (int from : permutation) {
        // Each row is moved out of the old vector, which is replaced right after, and its dates
        // are copied in the same order so the stride still holds.
        rows.push_back(std::move(s.rows[static_cast<size_t>(from)]));
        for (int k = 0; k < n; ++k)
            dates.push_back(s.date(from, k));
    }
    s.rows = std::move(rows);
    s.dates = std::move(dates);
    for (size_t i = 0; i < s.rows.size(); ++i)
        s.rowOfId[s.rows[i].id] = static_cast<int>(i);
    endResetModel();
}

// --- Search ----------------------------------------------------------------------------------------------------

int findExamineeRow(const ExamineeModel& list, const QString& field, const QString& text, bool wholeWord, int fromRow)
{
    // Both sides are upper-cased, so the comparison ignores case.
    const QString wanted = text.toUpper();
    // An empty prefix search returns -1 rather than matching the first row; a whole-value search
    // with empty text matches rows whose value is empty.
    if (!wholeWord && wanted.isEmpty())
        return -1;
    const int rows = list.rowCount();
    // A negative fromRow starts at the top; the search never wraps to rows before fromRow.
    for (int row = std::max(fromRow, 0); row < rows; ++row) {
        const QString value = list.searchValue(row, field).toUpper();
        if (wholeWord ? value == wanted : value.startsWith(wanted))
            return row;
    }
    return -1;
}

} // namespace dovrel
