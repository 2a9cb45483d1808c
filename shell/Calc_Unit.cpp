// Plain rules of the shell: sort entries and title clicks, passwords, the editor's checks, search.
#include "DataMod.h"

#include <QRegularExpression>
#include <QUrl>

#include <sodium.h>

namespace dovrel {

// --- Sorting ---------------------------------------------------------------------------------------------------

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

// --- Passwords -------------------------------------------------------------------------------------------------

namespace {
void requireSodium()
{
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Не удалось подготовить библиотеку шифрования."));
}
} // namespace

QString hashPassword(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("");
    requireSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("Недостаточно памяти для защиты пароля."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& stored, const QString& typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (typed.isEmpty())
        return false;
    requireSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

// --- The examinee editor ---------------------------------------------------------------------------------------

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

QString groupToSelect(const QStringList& groupNames, const QString& stored)
{
    return groupNames.contains(stored) ? stored : QString();
}

// --- The maker's addresses ---------------------------------------------------------------------------------------

QString webSiteSetting(const QString& configured)
{
    // A bare host name, as typed into a browser's address bar, means a web site.
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString text = configured.trimmed();
    if (!withScheme.match(text).hasMatch())
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty() && url.userInfo().isEmpty())
        return url.toString(QUrl::FullyEncoded);
    return QStringLiteral("https://www.veltara.ru/");
}

QString supportMailSetting(const QString& configured)
{
    // Letters of any script, digits and the few marks plain addresses use; at least one dot in the domain, whose
    // labels neither begin nor end with a hyphen.
    static const QRegularExpression plain(
        QStringLiteral("^[\\p{L}\\p{N}._+-]{1,64}@(?:[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?\\.)+"
                       "\\p{L}{2,63}$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString address = configured.trimmed();
    if (address.size() <= 254 && plain.match(address).hasMatch())
        return address;
    return QStringLiteral("support@veltara.ru");
}

// --- Search ----------------------------------------------------------------------------------------------------

int findExamineeRow(const ExamineeModel& list, const QString& field, const QString& text, bool wholeWord,
                    int fromRow)
{
    const QString wanted = text.toUpper();
    if (!wholeWord && wanted.isEmpty())
        return -1;
    const int rows = list.rowCount();
    for (int row = std::max(fromRow, 0); row < rows; ++row) {
        const QString value = list.searchValue(row, field).toUpper();
        if (wholeWord ? value == wanted : value.startsWith(wanted))
            return row;
    }
    return -1;
}

} // namespace dovrel
