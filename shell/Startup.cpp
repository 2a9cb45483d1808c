#include "Startup.h"

#include "DB_Frm.h"
#include "DataMod.h"
#include "DataServer.h"
#include "ProgramFolder.h"
#include "SchemaUpgrade.h"
#include "SchemaUpgradeQuestion.h"
#include "Server_Frm.h"
#include "Dialogs.h"
#include "Main_Frm.h"
#include "Splash_Frm.h"
#include "ToExcel.h"

#include <QSettings>

namespace dovrel {

ShellSession::ShellSession() = default;
ShellSession::ShellSession(ShellSession&&) noexcept = default;
ShellSession& ShellSession::operator=(ShellSession&&) noexcept = default;
ShellSession::~ShellSession()
{
    form.reset();
    dm.reset();
}

namespace {

// Opens the data module on the files or on `server`. A server that asks for a password libpq does not find gets
// the one the user types; one whose schema is older is upgraded once the user agreed; one that cannot be reached or
// refuses the login, or whose upgrade the user declined, is reported, and the user chooses the place again (the
// choice is saved). False, with the splash gone, when the user gives up or the start cannot go on.
bool openDataModule(ShellSession& session, std::optional<ServerSettings>& server, std::unique_ptr<TSplash_Form>& splash)
{
    QByteArray password;
    for (;;) {
        setDataServer(server);
        try {
            session.dm = std::make_unique<TDovrel_DataModule>(password);
            return true;
        } catch (const DbFolderMissing& e) {
            splash.reset();
            Dialogs::error(nullptr, e.message());
            return false;
        } catch (const SchemaUpgradeNeeded& need) {
            splash.reset();
            if (agreeToSchemaUpgrade(nullptr, need))
                continue;
        } catch (const DbPasswordNeeded&) {
            splash.reset();
            if (const auto typed = askServerPassword(nullptr, *server)) {
                password = *typed;
                continue;
            }
        } catch (const DbError& e) {
            splash.reset();
            if (!server) {
                reportUnforeseen(nullptr, &e);
                return false;
            }
            Dialogs::error(nullptr, e.message());
        } catch (const std::exception& e) {
            splash.reset();
            reportUnforeseen(nullptr, &e);
            return false;
        }
        // Choose again: another server, or this computer.
        TServer_Form form(server);
        if (form.exec() != QDialog::Accepted)
            return false;
        server = form.choice();
        password.clear();
        QSettings ini(dataPath(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
        writeServerSetting(ini, server);
    }
}

} // namespace

ShellSession startShell(const std::function<void(TDovrel_Form*)>& mainWindowCreated)
{
    auto splash = std::make_unique<TSplash_Form>();
    splash->showPainted();
    // Workbooks shown by earlier exports: the spreadsheet program has long read them.
    removeOldExportFolders();

    ShellSession session;
    splash->step();
    QSettings ini(dataPath(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
    std::optional<ServerSettings> server = readServerSetting(ini);
    if (!openDataModule(session, server, splash))
        return {};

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

    if (splash)
        splash->step();
    session.form = std::make_unique<TDovrel_Form>(*session.dm);
    if (mainWindowCreated)
        mainWindowCreated(session.form.get());

    if (splash)
        splash->step();
    auto chooser = std::make_unique<TDB_Form>(*session.dm);

    if (splash)
        splash->step();
    splash.reset();

    int chosen = chooser->exec();
    chooser.reset();
    // Another place for the databases: everything opened on the old one goes, and the start goes on with the new.
    while (chosen == TDB_Form::PlaceChanged) {
        session.form.reset();
        session.dm.reset();
        ini.sync();
        server = readServerSetting(ini);
        if (!openDataModule(session, server, splash)) {
            if (mainWindowCreated)
                mainWindowCreated(nullptr);
            return {};
        }
        session.form = std::make_unique<TDovrel_Form>(*session.dm);
        if (mainWindowCreated)
            mainWindowCreated(session.form.get());
        chooser = std::make_unique<TDB_Form>(*session.dm);
        chosen = chooser->exec();
        chooser.reset();
    }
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
