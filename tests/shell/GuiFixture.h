#pragma once
// Windows of the shell built offscreen on a private program folder (CoreFixture), with the boxes answered by
// ScriptedDialogs and the window placement kept in a temporary folder.
#include "CoreFixture.h"
#include "Dialogs.h"
#include "Gui.h"
#include "Modal.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class TDovrel_Form;

namespace dovrel::test {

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
