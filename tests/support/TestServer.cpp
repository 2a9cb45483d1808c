/*
 * Locates the test cluster and turns it into ServerSettings. The cluster comes from the record
 * file named by DOVREL_TEST_SERVER, or from the built-in record path in the server run. testServer
 * gives a schema per process and tag. ServerDatabase instead creates a whole database per instance
 * through a connection in the public schema, and makes it the data server until it is destroyed.
 * dropSchema removes a schema made for such settings.
 */
#include "TestServer.h"

#include "DataServer.h"

#include <QCoreApplication>
#include <QFile>

namespace dovrel::test {

std::optional<ServerSettings> testServer(const QString& tag, QString* why)
{
    // The server run of a test program knows the fixture's record without being told.
    QString record = qEnvironmentVariable("DOVREL_TEST_SERVER");
    if (record.isEmpty() && serverRun())
        record = QStringLiteral(DOVREL_TEST_SERVER_RECORD);
    QFile file(record);
    if (record.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *why = record.isEmpty() ? QStringLiteral("no PostgreSQL test cluster: run under CTest (fixture pg_cluster)")
                                : QStringLiteral("no PostgreSQL test cluster: the server's programs are absent "
                                                 "(package postgresql), or the cluster did not start");
        return std::nullopt;
    }
    ServerSettings s;
    // The record holds only the host, trimmed of its trailing line end.
    s.host = QString::fromUtf8(file.readAll()).trimmed();
    s.database = QStringLiteral("dovrel_test");
    s.user = QStringLiteral("dovrel");
    // For example, process 4242 with tag "db" gets schema t4242_db, so test programs running at
    // once do not share a schema.
    s.schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
    return s;
}

void dropSchema(const ServerSettings& server)
{
    // The connection uses public because the schema of `server` is the one being dropped.
    ServerSettings admin = server;
    admin.schema = QStringLiteral("public");
    Connection(admin, Connection::Mode::ReadWrite)
        .exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(quoteIdentifier(server.schema)));
}

bool serverRun()
{
    return qEnvironmentVariable("DOVREL_TEST_BACKEND") == QLatin1String("server");
}

namespace {
Connection administration(const ServerSettings& cluster)
{
    return Connection(inSchema(cluster, QStringLiteral("public")), Connection::Mode::ReadWrite);
}
} // namespace

ServerDatabase::ServerDatabase()
{
    // The counter is shared by every instance in the process, so successive databases are
    // t<pid>_1, t<pid>_2 and so on.
    static int made = 0;
    QString why;
    const auto cluster = testServer(QStringLiteral("db"), &why);
    // With no cluster the constructor throws with the reason, and nothing is created.
    if (!cluster)
        throw DbError(why);
    settings_ = *cluster;
    settings_.database = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    // The new database is used without a named schema.
    settings_.schema.clear();
    administration(*cluster).exec(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(settings_.database)));
    setDataServer(settings_);
}

ServerDatabase::~ServerDatabase()
{
    // The data server is detached before its database is dropped.
    setDataServer(std::nullopt);
    QString why;
    // If the cluster can no longer be found, the drop is skipped and the database stays.
    if (const auto cluster = testServer(QStringLiteral("db"), &why))
        administration(*cluster).exec(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(settings_.database)));
}

} // namespace dovrel::test
