// Dovrel, the shell program: one copy per user, then the start-up (splash, data module, main window, database
// chooser). Cancelling the chooser ends the program without the main window.
#include "Application.h"
#include "Forms.h"
#include "Main_Frm.h"
#include "Startup.h"
#include "multinst.h"

using namespace dovrel;

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltara"));
    QCoreApplication::setApplicationName(QStringLiteral("Dovrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("Dovrel"));
    QGuiApplication::setWindowIcon(applicationIcon());
    installRussianTranslation(app);

    QWidget* mainWindow = nullptr;
    if (!CheckSingleInstance([&mainWindow] { return mainWindow; }))
        return 0;

    // Only closing the main window ends the program: while a module runs, the main window is hidden and the
    // module's window may be the last one on screen when it closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ShellSession session = startShell([&mainWindow](TDovrel_Form* form) { mainWindow = form; });
    if (!session.form)
        return 0;
    QObject::connect(session.form.get(), &TDovrel_Form::closed, &app, &QCoreApplication::quit);
    const int result = QApplication::exec();
    mainWindow = nullptr;
    return result;
}
