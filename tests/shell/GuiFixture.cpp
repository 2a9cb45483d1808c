/*
 * Points user-scope settings of both native and INI format at a temporary folder, and shows the
 * main window with one pass of the event loop.
 */
#include "GuiFixture.h"

#include "Main_Frm.h"

#include <QAction>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>

namespace dovrel::test {

ShellGui::ShellGui()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings.path());
}

ShellGui::~ShellGui()
{
    ++modalGeneration();
    // Destroys widgets scheduled for deletion while the temporary folders still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<TDovrel_Form> ShellGui::openMainWindow(TDovrel_DataModule& dm)
{
    auto form = std::make_unique<TDovrel_Form>(dm);
    form->showList();
    form->show();
    QCoreApplication::processEvents();
    return form;
}

QAction* ShellGui::action(const TDovrel_Form& form, const char* name)
{
    return child<QAction>(&form, name);
}

} // namespace dovrel::test
