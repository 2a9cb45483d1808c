// Starting on a server that asks for a password libpq does not find: the shell asks for it, opens the catalogue
// there, and keeps no password in its settings; a shared schema left by an older Dovrel is upgraded only after a
// question.
#include "GuiFixture.h"

#include "DB_Frm.h"
#include "DataServer.h"
#include "Main_Frm.h"
#include "Server_Frm.h"
#include "Startup.h"

#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QSettings>

namespace dovrel::test {
namespace {

class ServerStart : public ShellGui {};

TEST_F(ServerStart, ThePasswordIsAskedForAndNeverWrittenDown)
{
    auto server = dataServer();
    if (!server)
        GTEST_SKIP() << "needs a server";
    // The cluster's role that logs in with a password may work in this test's database.
    Connection(inSchema(*server, QStringLiteral("public")), Connection::Mode::ReadWrite)
        .exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO dovrel_pw").arg(quoteIdentifier(server->database)));
    server->user = QStringLiteral("dovrel_pw");
    {
        QSettings ini(folder.file("Dovrel.ini"), QSettings::IniFormat);
        writeServerSetting(ini, server);
    }
    const ScopedEnvironment noPasswordFile("PGPASSFILE", folder.file("no-pgpass"));
    int asked = 0;
    const auto answer = [&](const QString& password) {
        whenModal<QInputDialog>([&, password](QInputDialog& dialog) {
            ++asked;
            EXPECT_EQ(dialog.textEchoMode(), QLineEdit::Password);
            shoot(dialog, QStringLiteral("server_password.png"));
            dialog.setTextValue(password);
            dialog.accept();
        });
    };
    // A wrong password is refused by the server: the user may choose the place again (here: the same) and retry.
    answer(QStringLiteral("неверный"));
    whenModal<TServer_Form>([&](TServer_Form& form) {
        shoot(form, QStringLiteral("server_place.png"));
        clickChild(&form, "Ok_Button");
        answer(kServerPassword);
        whenModal<TDB_Form>([](TDB_Form& chooser) { clickChild(&chooser, "Cancel_Button"); });
    });
    ShellSession session = startShell();
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("отказал во входе пользователю «dovrel_pw»")))
        << dialogs.last().text.toStdString();
    QFile ini(folder.file("Dovrel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_TRUE(written.contains("User=dovrel_pw")) << written.toStdString();
    EXPECT_FALSE(written.contains(kServerPassword.toUtf8())) << written.toStdString();
    EXPECT_FALSE(written.contains("Password")) << written.toStdString();
}

TEST_F(ServerStart, AnOlderSharedSchemaIsUpgradedOnlyAfterAQuestionThatNamesTheVersionsAndAdvisesABackup)
{
    const auto server = dataServer();
    if (!server)
        GTEST_SKIP() << "needs a server";
    openDataModule(); // the shell's schema as this program makes it
    const auto shellSchema = [&] {
        return Connection(inSchema(*server, QString::fromLatin1(ShellSchema)), Connection::Mode::ReadWrite);
    };
    // As an older Dovrel left it.
    shellSchema().setUserVersion(TDovrel_DataModule::kSchemaVersion - 1);
    {
        QSettings ini(folder.file("Dovrel.ini"), QSettings::IniFormat);
        writeServerSetting(ini, server);
    }

    // No: nothing changes, and the user may choose another place (here: gives up).
    dialogs.answer(BoxAnswer::No);
    whenModal<TServer_Form>([](TServer_Form& form) { clickChild(&form, "Cancel_Button"); });
    EXPECT_FALSE(startShell().form);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const Box asked = dialogs.last();
    EXPECT_EQ(asked.icon, BoxIcon::Question);
    EXPECT_EQ(asked.defaultAnswer, BoxAnswer::No);
    for (const QString& says :
         {QStringLiteral("версия схемы %1").arg(TDovrel_DataModule::kSchemaVersion - 1),
          QStringLiteral("до версии схемы %1").arg(TDovrel_DataModule::kSchemaVersion), QStringLiteral("pg_dump"),
          QStringLiteral("сделайте резервную копию"), QStringLiteral("на всех рабочих местах")})
        EXPECT_TRUE(asked.text.contains(says)) << asked.text.toStdString();
    EXPECT_EQ(shellSchema().userVersion(), TDovrel_DataModule::kSchemaVersion - 1);

    // Yes: upgraded, and the start goes on to the chooser.
    dialogs.answer(BoxAnswer::Yes);
    bool chooserCame = false;
    whenModal<TDB_Form>([&](TDB_Form& chooser) {
        chooserCame = true;
        clickChild(&chooser, "Cancel_Button");
    });
    startShell();
    EXPECT_TRUE(chooserCame);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(shellSchema().userVersion(), TDovrel_DataModule::kSchemaVersion);
}

} // namespace
} // namespace dovrel::test
