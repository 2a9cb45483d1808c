#include "Startup.h"

#include "DB_Frm.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Main_Frm.h"
#include "Splash_Frm.h"
#include "ToExcel.h"

namespace dovrel {

ShellSession::ShellSession() = default;
ShellSession::ShellSession(ShellSession&&) noexcept = default;
ShellSession& ShellSession::operator=(ShellSession&&) noexcept = default;
ShellSession::~ShellSession()
{
    form.reset();
    dm.reset();
}

ShellSession startShell(const std::function<void(TDovrel_Form*)>& mainWindowCreated)
{
    auto splash = std::make_unique<TSplash_Form>();
    splash->showPainted();
    // Workbooks shown by earlier exports: the spreadsheet program has long read them.
    removeOldExportFolders();

    ShellSession session;
    splash->step();
    try {
        session.dm = std::make_unique<TDovrel_DataModule>();
    } catch (const DbFolderMissing& e) {
        splash.reset();
        Dialogs::error(nullptr, e.message());
        return {};
    } catch (const std::exception& e) {
        splash.reset();
        reportUnforeseen(nullptr, &e);
        return {};
    }

    // Dates of stored results that could not be written when their test ended. A box stands over the splash, which
    // stays on top.
    try {
        session.dm->StampStoredResults();
    } catch (const DbLocked&) {
        Dialogs::refusal(splash.get(),
                         QStringLiteral("Не удалось записать даты тестирования для результатов, сохранённых модулями: "
                                        "база данных занята другой программой. Даты будут записаны при следующем "
                                        "запуске программы."));
    } catch (const std::exception& e) {
        reportUnforeseen(splash.get(), &e);
    }

    splash->step();
    session.form = std::make_unique<TDovrel_Form>(*session.dm);
    if (mainWindowCreated)
        mainWindowCreated(session.form.get());

    splash->step();
    auto chooser = std::make_unique<TDB_Form>(*session.dm);

    splash->step();
    splash.reset();

    const int chosen = chooser->exec();
    chooser.reset();
    if (chosen != QDialog::Accepted) {
        if (mainWindowCreated)
            mainWindowCreated(nullptr);
        return {};
    }
    if (!guarded(nullptr, [&] { session.form->showList(); })) {
        if (mainWindowCreated)
            mainWindowCreated(nullptr);
        return {};
    }
    session.form->show();
    return session;
}

} // namespace dovrel
