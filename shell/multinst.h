#pragma once
// One copy of Dovrel per user. The first copy listens on a local socket in the user's private runtime folder; a
// later copy connects to it, asks it to come to the front and ends without a window once it has answered. Other
// users can neither take the name nor reach the socket (the folder is the user's alone), and neither side obeys a
// peer of another user. A lock file beside the socket keeps two copies that start at the same instant from both
// believing they are first; the copy that holds it removes what a crashed copy left behind before it listens.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QWidget;

namespace dovrel {

inline constexpr const char* kUniqueString = "VeltaraShellProgrammUniqueString";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,           // this copy goes on
        Another,         // another copy runs and has come to the front
        NoAnswer,        // another copy runs but did not answer
        NoPrivateFolder, // the user has no private runtime folder and none could be made
        LockFailed,      // the start-up lock could not be taken (no rights, a lock held too long)
        ListenFailed     // the activation socket could not be opened
    };

    // uniqueString names the socket and the lock; tests pass their own.
    explicit SingleInstance(const QString& uniqueString = QString::fromLatin1(kUniqueString),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome check();

    // The socket: a file named after the unique string in the private runtime folder (known after check()).
    QString serverName() const { return serverName_; }

signals:
    // Another copy asked this one to come to the front.
    void activationRequested();

private:
    void acceptConnections();

    QString uniqueString_;
    QString serverName_;
    QLocalServer* server_ = nullptr;
};

// Brings the program's window to the front: the modal window that is up (the chooser, a module's window), else the
// given main window; a minimised window is restored.
void bringToFront(QWidget* mainWindow);

// The start-up guard: true when this copy may go on. A second copy asks the first to come to the front and gets
// false without any message once the first has answered; every other reason to end is told in a message first.
// On true, the guard stays alive as a child of the application object and brings mainWindow() to the front
// whenever a later copy starts.
bool CheckSingleInstance(std::function<QWidget*()> mainWindow);

} // namespace dovrel
