// The maker's addresses as Dovrel.ini may give them.
#include "MakerAddresses.h"

#include <QRegularExpression>
#include <QUrl>

namespace dovrel {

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

} // namespace dovrel
