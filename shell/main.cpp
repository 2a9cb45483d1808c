// Dovrel, the shell program: one copy per user, then the start-up (splash, data module, main window, database
// chooser). Cancelling the chooser ends the program without the main window.
#include "Application.h"
#include "Forms.h"
#include "Main_Frm.h"
#include "Startup.h"
#include "multinst.h"

#include <cstdio>
#include <cstring>

using namespace dovrel;

namespace {

// --help and --version are answered before the application object exists, so that they work without a display
// (over ssh, in a terminal on a server). Every other argument is left to Qt (-platform, -style, -session).
bool answeredCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help")) {
            std::fputs("Использование: dovrel [-h | --help | -v | --version]\n"
                       "\n"
                       "Veltara Shell — менеджер программ психологического тестирования: базы данных\n"
                       "тестируемых и методики. Запускается без параметров и открывает окно выбора базы\n"
                       "данных.\n"
                       "\n"
                       "  -h, --help     показать эту справку и выйти\n"
                       "  -v, --version  показать версию и выйти\n"
                       "\n"
                       "Установленная программа хранит данные пользователя в папке\n"
                       "$XDG_DATA_HOME/Dovrel (обычно ~/.local/share/Dovrel), переносная копия — в папке\n"
                       "DB рядом с программой. Подробнее: man dovrel.\n",
                       stdout);
            return true;
        }
        if (!std::strcmp(arg, "-v") || !std::strcmp(arg, "--version")) {
            std::fputs("dovrel (Veltara Shell), версия " DOVREL_VERSION "\n", stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (answeredCommandLine(argc, argv))
        return 0;
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltara"));
    QCoreApplication::setApplicationName(QStringLiteral("Dovrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVREL_VERSION)); // a backup names the version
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
