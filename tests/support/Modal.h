#pragma once
// Acting on a modal dialog that a command under test opens with exec() and waits in.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace dovrel::test {

// The generation of the test that is running: handlers left over from a finished test do nothing (a fixture that
// ends with dialogs pending moves it on).
int& modalGeneration();

// Acts on the modal dialog of class T as soon as its exec() shows it (polled from the event loop, so a dialog
// opened by a command that blocks in exec() can be driven from the test).
template <class T>
void whenModal(std::function<void(T&)> act, int attempts = 500)
{
    const int generation = modalGeneration();
    QTimer::singleShot(0, qApp, [act, attempts, generation] {
        if (generation != modalGeneration())
            return;
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(*dialog);
            return;
        }
        if (attempts > 0)
            whenModal<T>(act, attempts - 1);
        else
            ADD_FAILURE() << "the expected dialog did not open: " << T::staticMetaObject.className();
    });
}

// Acts on the modal window of that objectName as soon as it is up (the way a test drives a window shown with
// exec()); fails the test when it never comes. The checks end with `context` and with the test that scheduled them.
inline void whenModal(QObject* context, const QString& objectName, std::function<void(QWidget*)> act,
                      int attempts = 200)
{
    const int generation = modalGeneration();
    QTimer::singleShot(0, context, [=] {
        if (generation != modalGeneration())
            return;
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == objectName && w->isVisible())
            act(w);
        else if (attempts > 0)
            whenModal(context, objectName, act, attempts - 1);
        else
            ADD_FAILURE() << "the window " << objectName.toStdString() << " never came up";
    });
}
inline void whenModal(const QString& objectName, std::function<void(QWidget*)> act)
{
    whenModal(qApp, objectName, std::move(act));
}

} // namespace dovrel::test
