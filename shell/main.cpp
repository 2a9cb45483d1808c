// Dovrel, the shell program: one copy per user, a splash while the data module, the main window and the database
// chooser are built, then the chooser; cancelling it ends the program without the main window.
#include "Application.h"
#include "DB_Frm.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Main_Frm.h"
#include "Splash_Frm.h"
#include "multinst.h"

#include <memory>

using namespace dovrel;

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltara"));
    QCoreApplication::setApplicationName(QStringLiteral("Dovrel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Veltara Shell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("Dovrel"));
    QGuiApplication::setWindowIcon(applicationIcon());
    installRussianTranslation(app);

    TDovrel_Form* mainForm = nullptr;
    if (!CheckSingleInstance([&mainForm] { return static_cast<QWidget*>(mainForm); }))
        return 0;

    auto splash = std::make_unique<TSplash_Form>();
    splash->showPainted();

    splash->step();
    std::unique_ptr<TDovrel_DataModule> dm;
    try {
        dm = std::make_unique<TDovrel_DataModule>();
    } catch (const DbFolderMissing& e) {
        splash.reset();
        Dialogs::error(nullptr, e.message());
        return 1;
    } catch (const std::exception& e) {
        splash.reset();
        reportUnforeseen(nullptr, &e);
        return 1;
    }

    splash->step();
    auto form = std::make_unique<TDovrel_Form>(*dm);
    mainForm = form.get();

    splash->step();
    auto chooser = std::make_unique<TDB_Form>(*dm);

    splash->step();
    splash.reset();

    const int chosen = chooser->exec();
    chooser.reset();
    if (chosen != QDialog::Accepted)
        return 0; // the main window, then the data module (which saves the settings), go in that order

    if (!guarded(nullptr, [&] { form->showList(); }))
        return 1;
    form->show();
    const int result = app.exec();
    form.reset();
    dm.reset();
    return result;
}
