#pragma once
// Windows of the shell built offscreen on a private program folder (CoreFixture), with the boxes answered by
// ScriptedDialogs and the window placement kept in a temporary folder.
#include "CoreFixture.h"
#include "Dialogs.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class TDovrel_Form;

namespace dovrel::test {

// The generation of the test that is running: handlers left over from a finished test do nothing.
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

// Types a text into a widget, one key event per character (Cyrillic included).
void typeText(QWidget* widget, const QString& text);
// A click on a button or another widget found by objectName.
void clickChild(QWidget* parent, const char* name);

template <class T>
T* child(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no child named " << name;
    return found;
}

class ShellGui : public ShellCore {
protected:
    ShellGui();
    ~ShellGui() override;

    // The main window on an open database, shown offscreen at its design size, with its list loaded.
    std::unique_ptr<TDovrel_Form> openMainWindow(TDovrel_DataModule& dm);
    static QAction* action(const TDovrel_Form& form, const char* name);

    QTemporaryDir userSettings;
    ScriptedDialogs dialogs;
};

} // namespace dovrel::test
