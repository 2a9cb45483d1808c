/*
 * Sorts a failed libpq connection into a DbServerError cause and throws the matching Russian
 * error. connectFailureCause checks the facts in a fixed order: no attempt, password asked, root
 * certificate, host name, other TLS failures, ping result, missing database and rights. Anything
 * left over counts as a refused login. Text is matched through textSays, which turns each
 * untranslated libpq or server message into a case-insensitive pattern. It also tries that
 * message's gettext translations, so a detail in the user's language is recognised too.
 * throwConnectFailure builds the sentence for the cause, and connectionLost builds the error for a
 * connection that broke off later.
 */
#include "ServerFailure.h"

#include <QRegularExpression>
#include <QStringList>

#include "PostgresBackend.h"

#if __has_include(<libintl.h>)
#include <libintl.h>
#define DOVREL_HAS_GETTEXT 1
#endif

#include <string>

namespace dovrel {

namespace {

// A message's first line as a pattern: its placeholders match anything, the rest as written.
QRegularExpression patternOf(const char* message)
{
    // Matches printf conversions such as %s, %d, %c, %ld or %-10s.
    static const QRegularExpression placeholder(QStringLiteral("%[-0-9.]*l*[a-z]"));
    // Only the first line counts, so the hint lines after the break are never required in the
    // detail.
    const QString firstLine = QString::fromUtf8(message).section(QLatin1Char('\n'), 0, 0);
    QStringList pieces;
    // The pieces between placeholders are escaped, so characters with a meaning in patterns, such
    // as quotes or dots, match only themselves.
    for (const QString& piece : firstLine.split(placeholder))
        pieces << QRegularExpression::escape(piece);
    // Placeholders become lazy wildcards and the pattern is not anchored, so it may match anywhere
    // inside the detail. For example, database "%s" does not exist matches any database name.
    return QRegularExpression(pieces.join(QStringLiteral(".*?")), QRegularExpression::CaseInsensitiveOption);
}

// The message in the language libpq (and a server of the same version) answered in, where a translation is
// installed: libpq's texts and the server's come from their own translation domains, named after the major version.
QList<QRegularExpression> translations(const char* message)
{
    QList<QRegularExpression> out;
#ifdef DOVREL_HAS_GETTEXT
    // The catalogue domains carry the major version libpq reports, as in libpq5-<major> and
    // postgres-<major>.
    const std::string major = std::to_string(backend::libpqMajorVersion());
    for (const std::string domain : {"libpq5-" + major, "postgres-" + major}) {
        // libpq's messages end with a line break in its catalogue.
        const std::string withBreak = std::string(message) + '\n';
        for (const char* id : {message, withBreak.c_str()}) {
            // dgettext returns the very pointer it was given when it has no translation, so
            // comparing pointers tells a found translation from none.
            const char* translated = dgettext(domain.c_str(), id);
            if (translated != id)
                out << patternOf(translated);
        }
    }
#else
    Q_UNUSED(message);
#endif
    // Empty when gettext is unavailable or no catalogue holds the message, leaving only the
    // English form to match.
    return out;
}

bool verifying(const QString& sslmode)
{
    return sslmode == QLatin1String("verify-ca") || sslmode == QLatin1String("verify-full");
}

} // namespace

bool textSays(const QString& detail, std::initializer_list<const char*> messages)
{
    for (const char* message : messages) {
        QList<QRegularExpression> forms = translations(message);
        // The English form is tried first, then every translation found. The first match among all
        // messages ends the search.
        forms.prepend(patternOf(message));
        for (const QRegularExpression& form : forms)
            if (detail.contains(form))
                return true;
    }
    return false;
}

DbServerError::Cause connectFailureCause(const ConnectFailure& f)
{
    using Cause = DbServerError::Cause;
    // NoAttempt means libpq did not try to reach a server, so the fault lies in the settings
    // themselves.
    if (f.ping == ConnectFailure::Ping::NoAttempt)
        return Cause::Settings;
    if (f.needsPassword)
        return Cause::PasswordNeeded;
    // TLS comes before the ping: a server whose certificate cannot be checked does not answer a ping either.
    if (textSays(f.detail, {"root certificate file \"%s\" does not exist\nEither provide the file or change sslmode "
                            "to disable server certificate verification.",
                            "could not get home directory to locate root certificate file\nEither provide the file or "
                            "change sslmode to disable server certificate verification.",
                            "could not read root certificate file \"%s\": %s"}) ||
        (verifying(f.sslmode) && !f.rootCertificateExists && f.ping != ConnectFailure::Ping::NoResponse))
        return Cause::RootCertificate;
    // A host-name mismatch is tested before the general TLS texts, so it gets its own sentence
    // rather than the broader Tls one.
    if (textSays(f.detail, {"server certificate for \"%s\" does not match host name \"%s\"",
                            "server certificate for \"%s\" (and %d other name) does not match host name \"%s\"",
                            "could not get server's host name from server certificate"}))
        return Cause::NameMismatch;
    // Whatever TLS failure is left, including a certificate libpq could not open, is reported with
    // one common sentence.
    if (textSays(f.detail, {"server does not support SSL, but SSL was required", "could not establish SSL connection",
                            "SSL error: %s", "SSL SYSCALL error: %s", "certificate verify failed",
                            "received invalid response to SSL negotiation: %c",
                            "server sent an error response during SSL exchange", "SSL certificate's name entry is missing",
                            "could not open certificate file \"%s\": %s"}))
        return Cause::Tls;
    // Only after the TLS checks is a silent or rejecting server called unreachable. A server that
    // answered leaves the text to decide between a missing database, missing rights and a refused
    // login.
    if (f.ping == ConnectFailure::Ping::NoResponse || f.ping == ConnectFailure::Ping::Rejecting)
        return Cause::Unreachable;
    if (textSays(f.detail, {"database \"%s\" does not exist"}))
        return Cause::DatabaseMissing;
    if (textSays(f.detail, {"permission denied for database \"%s\"", "User does not have CONNECT privilege."}))
        return Cause::NoRights;
    // Anything unrecognised, including a wrong password, is reported as a refused login.
    return Cause::LoginRefused;
}

void throwConnectFailure(const ConnectFailure& f)
{
    using Cause = DbServerError::Cause;
    const Cause cause = connectFailureCause(f);
    QString sentence;
    // PasswordNeeded throws its own type at once. Every other cause sets a sentence and reaches
    // the DbServerError throw below, which carries libpq's text as the detail.
    switch (cause) {
    case Cause::PasswordNeeded:
        throw DbPasswordNeeded(QStringLiteral("Сервер баз данных %1 требует пароль пользователя «%2». Введите пароль "
                                              "или запишите его в файл паролей (~/.pgpass).")
                                   .arg(f.server, f.user),
                               f.detail);
    case Cause::Settings:
        sentence = QStringLiteral("Настройки подключения к серверу баз данных %1 неверны.").arg(f.server);
        break;
    case Cause::RootCertificate:
        sentence = QStringLiteral("Нет корневого сертификата для проверки сервера баз данных %1: файл %2 не найден. "
                                  "Положите сертификат, которым подписан сертификат сервера, в этот файл или укажите "
                                  "его в настройках подключения.")
                       .arg(f.server, f.rootCertificate);
        break;
    case Cause::NameMismatch:
        sentence = QStringLiteral("Сертификат сервера баз данных %1 выдан на другое имя. Укажите адрес сервера так, как "
                                  "он записан в сертификате.")
                       .arg(f.server);
        break;
    case Cause::Tls:
        sentence = QStringLiteral("Не удалось установить защищённое соединение с сервером баз данных %1: сбой "
                                  "шифрования или проверки сертификата.")
                       .arg(f.server);
        break;
    case Cause::Unreachable:
        // Rejecting asks the user to try again later. NoResponse asks them to check the address,
        // the port, the network and whether the server runs.
        sentence = f.ping == ConnectFailure::Ping::Rejecting
                       ? QStringLiteral("Сервер баз данных %1 недоступен: он запускается, останавливается или занят. "
                                        "Повторите попытку позже.")
                             .arg(f.server)
                       : QStringLiteral("Сервер баз данных %1 недоступен. Проверьте адрес и порт сервера, подключение к "
                                        "сети и то, что сервер запущен.")
                             .arg(f.server);
        break;
    case Cause::DatabaseMissing:
        sentence = QStringLiteral("На сервере баз данных %1 нет базы данных «%2». Проверьте её название.")
                       .arg(f.server, f.database);
        break;
    case Cause::NoRights:
        sentence = QStringLiteral("У пользователя «%2» нет прав на базу данных «%3» сервера %1. Права выдаёт "
                                  "администратор сервера.")
                       .arg(f.server, f.user, f.database);
        break;
    case Cause::LoginRefused:
    // connectFailureCause never returns ConnectionLost. It shares the refused-login sentence here.
    case Cause::ConnectionLost:
        sentence = QStringLiteral("Сервер баз данных %1 отказал во входе пользователю «%2» в базу данных «%3». "
                                  "Проверьте имя пользователя и пароль.")
                       .arg(f.server, f.user, f.database);
        break;
    }
    throw DbServerError(cause, sentence, f.detail);
}

DbConnectionLost connectionLost(const QString& server, const QString& detail, bool mayHaveCommitted)
{
    // mayHaveCommitted is passed on unchanged with libpq's text.
    return DbConnectionLost(QStringLiteral("Связь с сервером баз данных %1 потеряна.").arg(server), detail,
                            mayHaveCommitted);
}

} // namespace dovrel
