/*
 * Keeps the choice between SQLite files and one PostgreSQL server in an application property, as a
 * QVariantMap that dataServer() turns back into ServerSettings. readServerSetting and
 * writeServerSetting move the same fields to and from the "Server" group of QSettings. The
 * password goes separately: ServerPasswordLoan stores only the address of the caller's UTF-8
 * bytes, and lentServerPassword reads them back while the loan lives. openShellDatabase and
 * openModuleDatabase open the server schema when dataServer() gives one, and otherwise the SQLite
 * file.
 */
#include "DataServer.h"

#include "ManParams.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariantMap>

namespace dovrel {

namespace {
// The map keys under ServerProperty; dataServer() and setDataServer() must use the same ones, or a
// field reads back empty.
const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");
const QString kDatabase = QStringLiteral("database");
const QString kUser = QStringLiteral("user");
const QString kSslMode = QStringLiteral("sslmode");
const QString kService = QStringLiteral("service");
} // namespace

std::optional<ServerSettings> dataServer()
{
    // Needs an application object, since instance() is used unchecked; the invalid QVariant that
    // setDataServer stores for nothing means the files.
    const QVariant value = QCoreApplication::instance()->property(ServerProperty);
    if (!value.isValid())
        return std::nullopt;
    const QVariantMap map = value.toMap();
    ServerSettings s;
    s.host = map.value(kHost).toString();
    s.port = map.value(kPort).toInt();
    s.database = map.value(kDatabase).toString();
    s.user = map.value(kUser).toString();
    // A map without the key gives "prefer"; a missing port gives 0, which Connection shows as
    // 5432.
    s.sslmode = map.value(kSslMode, QStringLiteral("prefer")).toString();
    s.service = map.value(kService).toString();
    return s;
}

void setDataServer(const std::optional<ServerSettings>& server)
{
    QVariant value;
    if (server)
        value = QVariantMap{{kHost, server->host}, {kPort, server->port},       {kDatabase, server->database},
                            {kUser, server->user}, {kSslMode, server->sslmode}, {kService, server->service}};
    QCoreApplication::instance()->setProperty(ServerProperty, value);
}

std::optional<ServerSettings> readServerSetting(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("Server"));
    std::optional<ServerSettings> out;
    // "Use" false or absent gives nothing, even when Host and the rest remain in the group from an
    // earlier write.
    if (settings.value(QStringLiteral("Use"), false).toBool()) {
        ServerSettings s;
        s.host = settings.value(QStringLiteral("Host")).toString();
        s.port = settings.value(QStringLiteral("Port"), 0).toInt();
        s.database = settings.value(QStringLiteral("Database")).toString();
        s.user = settings.value(QStringLiteral("User")).toString();
        const QString mode = settings.value(QStringLiteral("SslMode")).toString();
        // The check is case-sensitive: "Require" or an empty value falls back to "prefer".
        s.sslmode = sslModes().contains(mode) ? mode : QStringLiteral("prefer");
        s.service = settings.value(QStringLiteral("Service")).toString();
        out = s;
    }
    settings.endGroup();
    return out;
}

void writeServerSetting(QSettings& settings, const std::optional<ServerSettings>& server)
{
    settings.beginGroup(QStringLiteral("Server"));
    // Without a server only "Use" is written, so earlier Host, Port and the other values stay
    // stored but are ignored on reading.
    settings.setValue(QStringLiteral("Use"), server.has_value());
    if (server) {
        settings.setValue(QStringLiteral("Host"), server->host);
        settings.setValue(QStringLiteral("Port"), server->port);
        settings.setValue(QStringLiteral("Database"), server->database);
        settings.setValue(QStringLiteral("User"), server->user);
        settings.setValue(QStringLiteral("SslMode"), server->sslmode);
        settings.setValue(QStringLiteral("Service"), server->service);
    }
    settings.endGroup();
}

QStringList sslModes()
{
    return {QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

ServerPasswordLoan::ServerPasswordLoan(const QByteArray& utf8)
{
    // An empty password leaves lent_ false, so this loan neither sets nor later clears the
    // property.
    if (utf8.isEmpty())
        return;
    // Only the address goes in, not a copy; QByteArray data ends with a NUL, which
    // lentServerPassword relies on.
    QCoreApplication::instance()->setProperty(ServerPasswordProperty,
                                              QVariant::fromValue(reinterpret_cast<quintptr>(utf8.constData())));
    lent_ = true;
}

ServerPasswordLoan::~ServerPasswordLoan()
{
    if (lent_)
        QCoreApplication::instance()->setProperty(ServerPasswordProperty, QVariant());
}

QString lentServerPassword()
{
    // Without a loan the property is invalid, value<quintptr>() gives 0, and the null pointer
    // yields an empty QString.
    const auto* text =
        reinterpret_cast<const char*>(QCoreApplication::instance()->property(ServerPasswordProperty).value<quintptr>());
    return text ? QString::fromUtf8(text) : QString();
}

ServerSettings inSchema(ServerSettings server, const QString& schema)
{
    server.schema = schema;
    return server;
}

std::unique_ptr<Connection> openShellDatabase(Connection::Mode mode)
{
    if (const auto server = dataServer())
        return std::make_unique<Connection>(inSchema(*server, QString::fromLatin1(ShellSchema)), mode,
                                            lentServerPassword());
    return std::make_unique<Connection>(dbFolder() + QStringLiteral("/Dovrel.db"), mode);
}

std::unique_ptr<Connection> openModuleDatabase(const QString& module, Connection::Mode mode)
{
    if (const auto server = dataServer())
        return std::make_unique<Connection>(inSchema(*server, module.toLower()), mode, lentServerPassword());
    return std::make_unique<Connection>(userDatabasePath(module), mode);
}

bool moduleDatabaseMayExist(const QString& module)
{
    // On a server this is true without connecting; on files it only checks that user.db exists and
    // creates nothing.
    return dataServer() || QFileInfo::exists(userDatabasePath(module));
}

} // namespace dovrel
