#include "TestServer.h"

#include <QCoreApplication>
#include <QFile>

namespace dovrel::test {

std::optional<ServerSettings> testServer(const QString& tag, QString* why)
{
    const QString record = qEnvironmentVariable("DOVREL_TEST_SERVER");
    QFile file(record);
    if (record.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *why = record.isEmpty() ? QStringLiteral("no PostgreSQL test cluster: run under CTest (fixture pg_cluster)")
                                : QStringLiteral("no PostgreSQL test cluster: the server's programs are absent "
                                                 "(package postgresql), or the cluster did not start");
        return std::nullopt;
    }
    ServerSettings s;
    s.host = QString::fromUtf8(file.readAll()).trimmed();
    s.database = QStringLiteral("dovrel_test");
    s.user = QStringLiteral("dovrel");
    s.schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
    return s;
}

void dropSchema(const ServerSettings& server)
{
    ServerSettings admin = server;
    admin.schema = QStringLiteral("public");
    Connection(admin, Connection::Mode::ReadWrite).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE")
                                                            .arg(quoteIdentifier(server.schema)));
}

} // namespace dovrel::test
