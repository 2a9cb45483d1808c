#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

namespace dovrel {

// Dates as the user reads them, in Russian whatever the system locale is.
QString longDate(const QDate& date);  // "5 марта 2003" (empty for an invalid date)
QString shortDate(const QDate& date); // "05.03.2003"
QString
longDateTime(const QDateTime& moment); // "5 марта 2003, 14:07 " — with the trailing blank of the workbook stamps

// Dates as the databases store them: ISO text "2003-03-05".
QString isoDate(const QDate& date);
QDate fromIsoDate(const QString& text); // invalid for empty or malformed text

} // namespace dovrel
