#pragma once
// The maker's addresses from Dovrel.ini: the shell hands them to the desktop, so only what they stand for passes.

#include <QString>

namespace dovrel {

// "WebSite": an http or https address with a host (a bare host name gets http://, as in a browser's address bar).
// Anything else (another scheme, a file, a user name before the host) gives the maker's site.
QString webSiteSetting(const QString& configured);
// "SupportMail": one plain mail address, name@domain. Anything a mail program would read as more (a second
// address, a subject, a header, a "mailto:") gives the maker's support address.
QString supportMailSetting(const QString& configured);

} // namespace dovrel
