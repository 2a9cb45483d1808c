#pragma once
// Windows of the shell built offscreen on a private program folder (CoreFixture), with the boxes answered by
// ScriptedDialogs and the window placement kept in a temporary folder.
#include "CoreFixture.h"
#include "Dialogs.h"
#include "Modal.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class TDovrel_Form;

namespace dovrel::test {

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
