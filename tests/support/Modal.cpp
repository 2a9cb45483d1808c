/*
 * Waits for modal windows by polling the active modal widget with zero-time timers, so a test can
 * act on a window whose exec() blocks the call under test. Each round first compares
 * modalGeneration(), so rounds left over from an ended test stop. A window that never comes fails
 * the test, runs missed and closes the open modal windows one by one. ModalScript chains such
 * waits, one step per window.
 */
#include "Modal.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace dovrel::test {

namespace {

constexpr int kScriptAttempts = 5000; // zero-time timer rounds a script step may wait for its window

// Closes the modal windows one after the other until none is left, so that the call waiting in them returns.
void closeModalWindows(QObject* context, int generation)
{
    // One window is closed per round, so the exec() it ran can return before the window under it
    // is closed.
    QTimer::singleShot(0, context, [context, generation] {
        if (generation != modalGeneration())
            return;
        if (QWidget* active = QApplication::activeModalWidget()) {
            active->close();
            closeModalWindows(context, generation);
        }
    });
}

void poll(QObject* context, ModalWait wait, int generation)
{
    QTimer::singleShot(0, context, [context, wait = std::move(wait), generation]() mutable {
        if (generation != modalGeneration())
            return;
        QWidget* active = QApplication::activeModalWidget();
        if (active && active->isVisible() && wait.matches(active)) {
            wait.act(active);
        } else if (wait.attempts-- > 0) {
            poll(context, std::move(wait), generation);
        } else {
            ADD_FAILURE() << "the window " << wait.what.toStdString() << " never came up; active: "
                          << (active ? active->objectName().toStdString() : std::string("none"));
            if (wait.missed)
                wait.missed();
            closeModalWindows(context, generation);
        }
    });
}

std::function<bool(QWidget*)> named(const QString& objectName)
{
    return [objectName](QWidget* w) { return w->objectName() == objectName; };
}

} // namespace

void awaitModal(QObject* context, ModalWait wait)
{
    poll(context, std::move(wait), modalGeneration());
}

void whenModal(QObject* context, const QString& objectName, ModalAction act, int attempts)
{
    awaitModal(context, {objectName, named(objectName), std::move(act), attempts, {}});
}

void whenModal(const QString& objectName, ModalAction act)
{
    whenModal(qApp, objectName, std::move(act));
}

ModalScript& ModalScript::on(const QString& windowName, ModalAction action)
{
    steps_.push_back({windowName, std::move(action)});
    return *this;
}

void ModalScript::start()
{
    if (steps_.empty())
        return;
    const QString window = steps_.front().window;
    awaitModal(this, {window, named(window),
                      [this](QWidget* w) {
                          // The step is moved out and the next one scheduled before its action
                          // runs, because the action may block in exec() of a window it opens and
                          // the next step must be polled inside that loop.
                          Step step = std::move(steps_.front());
                          steps_.pop_front();
                          start();
                          step.action(w);
                      },
                      kScriptAttempts, [this] { steps_.clear(); }});
}

} // namespace dovrel::test
