#pragma once
// The private PostgreSQL cluster the suite starts for its server tests (pg_cluster.sh, a CTest fixture): the
// environment variable DOVREL_TEST_SERVER names the file in which the fixture wrote the cluster's folder.
#include "Database.h"

#include <optional>

namespace dovrel::test {

// The password of the role dovrel_pw, the cluster's one role that logs in with a password.
inline const QString kServerPassword = QStringLiteral("Пароль-проверки 1");

// Settings for the cluster's database dovrel_test as the trusted user dovrel, in a schema named after this process
// and `tag`; nothing, with the reason in `why`, when no cluster runs.
std::optional<ServerSettings> testServer(const QString& tag, QString* why);

// Drops the schema of `server` (with everything in it).
void dropSchema(const ServerSettings& server);

// Whether this is the server run of a test program (CTest sets DOVREL_TEST_BACKEND=server): the examinee data of
// every test's program folder is then in a private database of the test cluster instead of its DB folder.
bool serverRun();

// A new, empty database of the test cluster, made the data server (DataServer.h) while it lives and dropped
// afterwards, whoever is still connected.
class ServerDatabase {
public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
    const ServerSettings& settings() const { return settings_; }

private:
    ServerSettings settings_;
};

} // namespace dovrel::test
