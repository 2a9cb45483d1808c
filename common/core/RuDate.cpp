/*
 * Formats dates as Russian text whatever the system locale is, and converts to and from the ISO
 * text the databases store. An invalid date gives empty text.
 */
#include "RuDate.h"

namespace dovrel {

namespace {
// Month names in the genitive, as they stand after a day number.
const char* const kMonths[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                 "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
} // namespace

QString longDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    // The month picks its genitive name through month() - 1, and the year is padded with zeros to
    // four digits, so year 5 gives "5 марта 0005".
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(QString::fromUtf8(kMonths[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString shortDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString longDateTime(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    return longDate(moment.date()) + QStringLiteral(", ") + moment.time().toString(QStringLiteral("hh:mm")) +
           QLatin1Char(' ');
}

QString isoDate(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate fromIsoDate(const QString& text)
{
    // Only the first ten characters are read, so a stored text "2003-03-05T14:07" still gives its
    // date.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace dovrel
