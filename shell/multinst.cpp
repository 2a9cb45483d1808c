#include "multinst.h"

#include "Dialogs.h"
#include "UserRuntime.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace dovrel {

namespace {

constexpr int kLockWaitMs = 5000; // a start that holds the lock longer than this has hung
constexpr int kConnectWaitMs = 1000;
constexpr int kAnswerWaitMs = 5000; // the running copy answers as soon as its window is in front
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kActivated = QByteArrayLiteral("activated\n");

enum class Running { None, Answered, Silent };

// Asks a running copy to come to the front. A listener of another user is no copy of ours.
Running activateRunningCopy(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kConnectWaitMs) || !peerIsThisUser(socket.socketDescriptor()))
        return Running::None;
    socket.write(kActivate);
    socket.waitForBytesWritten(kConnectWaitMs);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerWaitMs))
        answer += socket.readAll();
    return answer == kActivated ? Running::Answered : Running::Silent;
}

} // namespace

SingleInstance::SingleInstance(const QString& uniqueString, QObject* parent)
    : QObject(parent)
    , uniqueString_(uniqueString)
{}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::check()
{
    const QString folder = privateRuntimeFolder();
    if (folder.isEmpty())
        return Outcome::NoPrivateFolder;
    serverName_ = QDir(folder).filePath(uniqueString_);

    // The lock covers only "is there a copy? else become it", which is what two simultaneous starts race for.
    // A lock left by a crashed copy is stale (its process is gone) and is taken over.
    QLockFile lock(serverName_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return Outcome::LockFailed;

    switch (activateRunningCopy(serverName_)) {
    case Running::Answered:
        return Outcome::Another;
    case Running::Silent:
        return Outcome::NoAnswer;
    case Running::None:
        break;
    }

    // Nobody of ours answers at the name: what is left there is a crashed copy's socket file.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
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
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const auto read = [this, socket] {
            if (!socket->readAll().contains(kActivate.trimmed()))
                return;
            emit activationRequested();
            socket->write(kActivated);
            socket->flush();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        // The message may have come with the connection.
        if (socket->bytesAvailable() > 0)
            read();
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
    case SingleInstance::Outcome::NoAnswer:
        Dialogs::error(nullptr, QStringLiteral("Программа уже запущена, но не отвечает.\nЗакройте её или дождитесь, "
                                               "пока она освободится, и запустите программу снова."));
        break;
    case SingleInstance::Outcome::NoPrivateFolder:
        Dialogs::error(nullptr, QStringLiteral("Не удалось найти или создать личную папку пользователя для служебных "
                                               "файлов программы ($XDG_RUNTIME_DIR или ~/.cache/Dovrel с доступом "
                                               "только для владельца).\nПрограмма не может быть запущена."));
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
