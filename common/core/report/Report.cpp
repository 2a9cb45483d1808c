#include "Report.h"

namespace dovrel::report {

QString formatNumber(double value, int decimals)
{
    if (std::isnan(value))
        return {};
    const double factor = std::pow(10.0, decimals);
    double rounded = std::round(value * factor) / factor;
    if (rounded == 0)
        rounded = 0; // no "-0"
    // QString::number formats as the C locale does, whatever the process's locale is.
    QString text = QString::number(rounded, 'f', decimals);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString sexWord(const QString& sexCode)
{
    return sexCode == QStringLiteral("М") ? QStringLiteral("Мужской") : QStringLiteral("Женский");
}

} // namespace dovrel::report
