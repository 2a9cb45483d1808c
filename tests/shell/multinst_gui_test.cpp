// One copy per user: a later copy brings the first to the front and ends; nobody else can take the name, and a
// peer of another user is not obeyed.
#include "multinst.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dovrel {
namespace {

constexpr uid_t kNobody = 65534;

// Takes the user and group "nobody" in a child process (root only); false when that fails.
bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// The user's runtime and cache folders point into a temporary folder while a test runs.
class SingleCopy : public ::testing::Test {
protected:
    SingleCopy()
        : savedRuntime_(qgetenv("XDG_RUNTIME_DIR"))
        , savedCache_(qgetenv("XDG_CACHE_HOME"))
    {
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QDir(home.path()).mkpath(QStringLiteral("cache"));
        runtime = home.filePath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    }
    ~SingleCopy() override
    {
        restore("XDG_RUNTIME_DIR", savedRuntime_);
        restore("XDG_CACHE_HOME", savedCache_);
    }

    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    const QString key = QStringLiteral("DovrelTest-") + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir home;
    QString runtime;

private:
    QByteArray savedRuntime_;
    QByteArray savedCache_;
};

// A later copy, started from another thread: it waits for the first copy's answer, which the first copy gives from
// its event loop.
std::future<SingleInstance::Outcome> startSecondCopy(const QString& key)
{
    return std::async(std::launch::async, [key] {
        SingleInstance second(key);
        return second.check();
    });
}

bool ready(const std::future<SingleInstance::Outcome>& f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A run-time file left as a crashed process leaves it: a socket bound at the path and never removed.
void leaveSocketFile(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST_F(SingleCopy, ASecondCopyEndsAndRestoresTheMinimisedFirst)
{
    SingleInstance first(key);
    ASSERT_EQ(first.check(), SingleInstance::Outcome::First);
    QWidget window;
    window.show();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    QObject::connect(&first, &SingleInstance::activationRequested, &window, [&window] { bringToFront(&window); });
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    auto second = startSecondCopy(key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(second); }, 15000));
    EXPECT_EQ(second.get(), SingleInstance::Outcome::Another);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SingleCopy, TheSocketIsTheUsersAloneAndACrashedCopysFileDoesNotBlock)
{
    {
        SingleInstance first(key);
        ASSERT_EQ(first.check(), SingleInstance::Outcome::First);
        EXPECT_EQ(first.serverName(), QDir(runtime).filePath(key));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        EXPECT_FALSE(QFileInfo(first.serverName()).permissions() & others);
    }
    leaveSocketFile(QDir(runtime).filePath(key));
    ASSERT_TRUE(QFileInfo::exists(QDir(runtime).filePath(key)));
    SingleInstance next(key);
    EXPECT_EQ(next.check(), SingleInstance::Outcome::First);
}

TEST_F(SingleCopy, AListenerOnTheFormerSharedNameNoLongerStopsTheStart)
{
    // The name every copy once listened on, in the namespace that any user of the machine could take.
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(squatter.listen(key + QLatin1Char('-') + qEnvironmentVariable("USER", QStringLiteral("root"))));
    QLocalServer bare;
    bare.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(bare.listen(key));

    SingleInstance first(key);
    EXPECT_EQ(first.check(), SingleInstance::Outcome::First);
    EXPECT_FALSE(squatter.hasPendingConnections());
    EXPECT_FALSE(bare.hasPendingConnections());
}

TEST_F(SingleCopy, ARuntimeFolderOthersMayEnterIsPassedOverForAPrivateOne)
{
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                       QFile::WriteOther | QFile::ExeOther);
    SingleInstance first(key);
    ASSERT_EQ(first.check(), SingleInstance::Outcome::First);
    const QString folder = home.filePath(QStringLiteral("cache/Dovrel"));
    EXPECT_EQ(first.serverName(), QDir(folder).filePath(key));
    EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The tests below need a second user: run as root, a child process takes the id of "nobody".

// A running copy that another user reaches (its socket opened to everybody for the test) is not told what to do.
TEST_F(SingleCopy, AnotherUsersRequestIsNotObeyed)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    SingleInstance first(key);
    ASSERT_EQ(first.check(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    for (const QString& folder : {home.path(), runtime})
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther);
    QFile::setPermissions(first.serverName(), QFile::Permissions(0x7777));

    const QByteArray path = QFile::encodeName(first.serverName());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 0: answered as a copy of the same user would be; 1: turned away; others: the test's own failure.
        if (!becomeNobody())
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        // A copy that turns the peer away may close the connection before this write: that is an answer too, not
        // a reason for SIGPIPE to end the child.
        const char activate[] = "activate\n";
        if (::send(fd, activate, sizeof activate - 1, MSG_NOSIGNAL) < 0)
            ::_exit(1);
        char answer[32] = {};
        const ssize_t got = ::read(fd, answer, sizeof answer - 1);
        ::_exit(got > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 15000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(asked.count(), 0);
}

// Another user's listener at the name (put there by root for the test) is no running copy: the start goes on.
TEST_F(SingleCopy, AnotherUsersListenerIsNotTakenForARunningCopy)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const QByteArray path = QFile::encodeName(QDir(runtime).filePath(key));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Bound as root where only root may write, then listening as "nobody": the peer a connecting copy sees.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !becomeNobody() ||
            ::listen(fd, 4) != 0)
            ::_exit(3);
        if (::write(ready[1], "1", 1) != 1)
            ::_exit(3);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0)
                ::_exit(3);
            char request[32];
            const char activated[] = "activated\n";
            if (::read(peer, request, sizeof request) < 0 || ::write(peer, activated, sizeof activated - 1) < 0)
                ::_exit(3);
            ::close(peer);
        }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    SingleInstance first(key);
    EXPECT_EQ(first.check(), SingleInstance::Outcome::First);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace dovrel
