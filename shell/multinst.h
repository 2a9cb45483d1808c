#pragma once
// One copy of Dovrel per user and machine. The first copy listens on a local socket named after the program's
// unique string and the user; a later copy connects to it, asks it to come to the front and ends without a window.
// The socket lives in the abstract namespace, so a crashed copy leaves nothing behind that would block the next
// start, and a lock file keeps two copies that start at the same instant from both believing they are first.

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
        First,        // this copy goes on
        Another,      // another copy runs and has been asked to come to the front
        LockFailed,   // the start-up lock could not be taken (no rights, a lock held too long)
        ListenFailed  // the activation socket could not be opened
    };

    // uniqueString names the socket and the lock; tests pass their own.
    explicit SingleInstance(const QString& uniqueString = QString::fromLatin1(kUniqueString),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome check();

    // The socket name: the unique string and the user's name.
    QString serverName() const { return serverName_; }

signals:
    // Another copy asked this one to come to the front.
    void activationRequested();

private:
    void acceptConnections();

    QString serverName_;
    QLocalServer* server_ = nullptr;
};

// Brings the program's window to the front: the modal window that is up (the chooser, a module's window), else the
// given main window; a minimised window is restored.
void bringToFront(QWidget* mainWindow);

// The start-up guard: true when this copy may go on. A second copy asks the first to come to the front and gets
// false without any message; the two failures that cannot be helped are reported before false is returned.
// On true, the guard stays alive as a child of the application object and brings mainWindow() to the front
// whenever a later copy starts.
bool CheckSingleInstance(std::function<QWidget*()> mainWindow);

} // namespace dovrel
