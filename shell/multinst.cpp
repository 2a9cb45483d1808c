#include "multinst.h"

#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace dovrel {

namespace {

constexpr int kLockWaitMs = 5000;    // a start that holds the lock longer than this has hung
constexpr int kConnectWaitMs = 1000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");

QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = QDir::home().dirName();
    // Only characters that are safe in a socket and a file name.
    QString safe;
    for (const QChar c : name)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('-')
            ? QString(c)
            : QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return safe;
}

// Tells a running copy to come to the front; false when none answers.
bool activateRunningCopy(const QString& serverName)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QString& uniqueString, QObject* parent)
    : QObject(parent)
    , serverName_(uniqueString + QLatin1Char('-') + userName())
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::check()
{
    // The lock covers only "is there a copy? else become it", which is what two simultaneous starts race for.
    // A lock left by a crashed copy is stale (its process is gone) and is taken over.
    QLockFile lock(QDir(QDir::tempPath()).filePath(serverName_ + QStringLiteral(".lock")));
    if (!lock.tryLock(kLockWaitMs))
        return Outcome::LockFailed;

    if (activateRunningCopy(serverName_))
        return Outcome::Another;

    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server_->listen(serverName_)) {
        delete server_;
        server_ = nullptr;
        return Outcome::ListenFailed;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Outcome::First;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(kActivate.trimmed()))
                emit activationRequested();
        });
        // The message may have come with the connection.
        if (socket->bytesAvailable() > 0 && socket->readAll().contains(kActivate.trimmed()))
            emit activationRequested();
    }
}

void bringToFront(QWidget* mainWindow)
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window && mainWindow && mainWindow->isVisible())
        window = mainWindow;
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

bool CheckSingleInstance(std::function<QWidget*()> mainWindow)
{
    auto* guard = new SingleInstance(QString::fromLatin1(kUniqueString), qApp);
    switch (guard->check()) {
    case SingleInstance::Outcome::First:
        QObject::connect(guard, &SingleInstance::activationRequested, guard,
                         [mainWindow = std::move(mainWindow)] { bringToFront(mainWindow()); });
        return true;
    case SingleInstance::Outcome::Another:
        break;
    case SingleInstance::Outcome::LockFailed:
        Dialogs::error(nullptr, QStringLiteral("Ошибка создания Mutex."));
        break;
    case SingleInstance::Outcome::ListenFailed:
        Dialogs::error(nullptr, QStringLiteral("Ошибка поиска стандартного обработчика сообщений приложения."));
        break;
    }
    delete guard;
    return false;
}

} // namespace dovrel
