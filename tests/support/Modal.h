#pragma once
// Acting on the modal windows that a command under test opens with exec() and waits in.
#include <QApplication>
#include <QObject>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

namespace dovrel::test {

// The generation of the test that is running: handlers left over from a finished test do nothing (a fixture that
// ends with dialogs pending moves it on).
int& modalGeneration();

using ModalAction = std::function<void(QWidget*)>;

// What to wait for: the active modal widget, once visible and `matches` it, gets `act`. `missed` runs when it never
// came (after the failure is reported). `what` names the window in the failure.
struct ModalWait {
    QString what;
    std::function<bool(QWidget*)> matches;
    ModalAction act;
    int attempts = 200;
    std::function<void()> missed;
};

// The one way to wait for a modal window: polled with zero-time timers on `context`, so a window opened by a call
// that blocks in exec() can be driven from the test. A window that has not come after `wait.attempts` rounds fails
// the test, and the modal windows still open are closed so that the call under test returns. Nothing runs once
// `context` is gone or the test that asked has ended.
void awaitModal(QObject* context, ModalWait wait);

// Acts on the modal dialog of class T as soon as its exec() shows it.
template <class T>
void whenModal(std::function<void(T&)> act, int attempts = 500)
{
    awaitModal(qApp, {QString::fromLatin1(T::staticMetaObject.className()),
                      [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                      [act](QWidget* w) { act(*qobject_cast<T*>(w)); },
                      attempts,
                      {}});
}

// Acts on the modal window of that objectName as soon as it is up; the check ends with `context`.
void whenModal(QObject* context, const QString& objectName, ModalAction act, int attempts = 200);
void whenModal(const QString& objectName, ModalAction act);

// Steps run in order, each when the window with the given objectName is the active modal widget; the next step is
// due even while one blocks in a window it opened. A step whose window never comes fails the test, the steps left
// are dropped and the windows are closed.
class ModalScript : public QObject {
public:
    ModalScript& on(const QString& windowName, ModalAction action);
    // Starts acting once control returns to an event loop (the call under test).
    void start();
    bool done() const { return steps_.empty(); }

private:
    struct Step {
        QString window;
        ModalAction action;
    };
    std::deque<Step> steps_;
};

} // namespace dovrel::test
