// The database chooser, the database form and the start-up around them.
#include "GuiFixture.h"

#include "AddDB_Frm.h"
#include "DB_Frm.h"
#include "Main_Frm.h"
#include "Splash_Frm.h"
#include "Server_Frm.h"
#include "Startup.h"

#include "DataServer.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

namespace dovrel::test {
namespace {

class Chooser : public ShellGui {
protected:
    // Collects the first-column text of each DB_Grid row from top to bottom. Every row must have
    // an item in column 0, because item() is dereferenced without a check.
    static QStringList listed(TDB_Form& form)
    {
        QStringList out;
        auto* grid = child<QTableWidget>(&form, "DB_Grid");
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->item(row, 0)->text();
        return out;
    }
    // Fills and confirms the database form the next command opens.
    static void createInForm(const QString& name, const QString& password)
    {
        // The handler is registered before the command runs, because the add form is modal and
        // blocks that command until the handler clicks OK. The same password goes into both
        // password fields, so the form sees them as matching.
        whenModal<TAddDB_Form>([name, password](TAddDB_Form& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Создать новую базу данных"));
            typeText(child<QLineEdit>(&form, "NameDB_Edit"), name);
            typeText(child<QLineEdit>(&form, "Password_Edit"), password);
            typeText(child<QLineEdit>(&form, "PasswordAgain_Edit"), password);
            clickChild(&form, "OK_Button");
        });
    }
};

// A chooser over an empty catalogue, before and after one database is created through its own
// AddDB action.
TEST_F(Chooser, EmptyCatalogueOffersOnlyCreateAndCancelUntilADatabaseIsCreated)
{
    auto dm = openDataModule();
    TDB_Form form(*dm);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выбор базы данных"));
    // With nothing listed there is nothing to open, edit or delete, so OK, the password field and
    // EditDB start disabled, along with DelDB. AddDB and Cancel stay usable.
    EXPECT_FALSE(child<QPushButton>(&form, "OK_Button")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&form, "Password_Edit")->isEnabled());
    EXPECT_FALSE(child<QAction>(&form, "EditDB")->isEnabled());
    EXPECT_FALSE(child<QAction>(&form, "DelDB")->isEnabled());
    EXPECT_TRUE(child<QAction>(&form, "AddDB")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&form, "Cancel_Button")->isEnabled());
    EXPECT_EQ(child<QPushButton>(&form, "Cancel_Button")->toolTip(), QStringLiteral("Выйти из программы"));

    // The handler must be in place before AddDB is triggered on the next line, or the modal add
    // form would wait for input.
    createInForm(QStringLiteral("Клиника"), QStringLiteral("Тайна"));
    child<QAction>(&form, "AddDB")->trigger();

    // The new row appears in the grid, and the controls that need a selected database become
    // enabled.
    EXPECT_EQ(listed(form), QStringList{QStringLiteral("Клиника")});
    EXPECT_TRUE(child<QPushButton>(&form, "OK_Button")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(&form, "Password_Edit")->isEnabled());
    EXPECT_TRUE(child<QAction>(&form, "EditDB")->isEnabled());
    // The database just created is the open one.
    ASSERT_NE(dm->CurrentDbId, 0);
    EXPECT_EQ(form.currentDatabaseId(), dm->CurrentDbId);
    // The only boxes: the offer of a recovery code for the new password, and the code.
    ASSERT_EQ(dialogs.shown.size(), 2u) << dialogs.texts().join('\n').toStdString();
    for (const Box& box : dialogs.shown)
        EXPECT_EQ(box.title, QStringLiteral("Код восстановления"));
}

TEST_F(Chooser, OnlyTheExactPasswordOpensADatabase)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase(QStringLiteral("Клиника"), QStringLiteral("Тайна7"));
    // Clearing the current id stands for a fresh run: addDatabase had already made the new
    // database current, and the chooser must now open it only on the right password.
    dm->CurrentDbId = 0; // a new run: nothing chosen yet
    TDB_Form form(*dm);
    auto* password = child<QLineEdit>(&form, "Password_Edit");
    // The empty, lower-case, upper-case, shorter and longer variants of the password each give one
    // error box and open nothing, so the comparison is exact and case-sensitive.
    for (const char* wrong : {"", "тайна7", "ТАЙНА7", "Тайна", "Тайна77"}) {
        // Cleared on each pass, so the count of one refers to this attempt alone.
        dialogs.shown.clear();
        password->setText(QString::fromUtf8(wrong));
        clickChild(&form, "OK_Button");
        ASSERT_EQ(dialogs.shown.size(), 1u) << wrong;
        EXPECT_EQ(dialogs.last().text, QStringLiteral("Неправильный пароль к базе данных!"));
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка"));
        EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
        EXPECT_NE(form.result(), QDialog::Accepted) << wrong;
        EXPECT_EQ(dm->CurrentDbId, 0);
    }
    dialogs.shown.clear();
    // Emptied so that the field holds exactly the right password once it is typed.
    password->clear();
    typeText(password, QStringLiteral("Тайна7"));
    clickChild(&form, "OK_Button");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // A correct password accepts the dialog without any box and makes that database current.
    EXPECT_EQ(dm->CurrentDbId, id);
}

TEST_F(Chooser, EditAndDeleteAskForThePasswordAndTheOpenDatabaseStays)
{
    auto dm = openDataModule();
    const int first = dm->addDatabase(QStringLiteral("Архив"), QStringLiteral("abc"));
    // This database has no password. Being added last, it becomes current, as the assert below
    // confirms.
    const int open = dm->addDatabase(QStringLiteral("Клиника"), {});
    ASSERT_EQ(dm->CurrentDbId, open);
    TDB_Form form(*dm);
    EXPECT_EQ(listed(form), (QStringList{QStringLiteral("Архив"), QStringLiteral("Клиника")}));
    ASSERT_EQ(form.currentDatabaseId(), open);

    // The open database cannot go, whatever the answer would be.
    child<QAction>(&form, "DelDB")->trigger();
    // Deleting the open database stops at one error box before any question, so both rows remain.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Не могу удалить открытую базу данных!"));
    EXPECT_EQ(listed(form).size(), 2);

    // Another one needs its password, is confirmed with No as the default, and goes on Yes.
    child<QTableWidget>(&form, "DB_Grid")->setCurrentCell(0, 0);
    // Row 0 is the first database, because the grid listed the names in the order checked above.
    ASSERT_EQ(form.currentDatabaseId(), first);
    auto* password = child<QLineEdit>(&form, "Password_Edit");
    // The right password in the wrong letter case: deletion stops at the password error.
    password->setText(QStringLiteral("ABC"));
    child<QAction>(&form, "DelDB")->trigger();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Неправильный пароль к базе данных!"));
    password->setText(QStringLiteral("abc"));
    // The Yes answer is queued before the trigger, because the confirmation box is asked from
    // inside the action.
    dialogs.answer(BoxAnswer::Yes);
    child<QAction>(&form, "DelDB")->trigger();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Вы действительно хотите удалить базу данных?"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Подтверждение удаления"));
    // No is the default answer, so a confirmation dismissed by default keeps the database.
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    EXPECT_EQ(listed(form), QStringList{QStringLiteral("Клиника")});
    // After a successful deletion the password field is emptied.
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(Chooser, EditingFillsTheProvedPasswordAndMakesTheDatabaseOpen)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase(QStringLiteral("Архив"), QStringLiteral("старый"));
    dm->addDatabase(QStringLiteral("Клиника"), {});
    TDB_Form form(*dm);
    // Selecting row 0 and typing its password gives the edit form the password it then shows in
    // both of its fields.
    child<QTableWidget>(&form, "DB_Grid")->setCurrentCell(0, 0);
    child<QLineEdit>(&form, "Password_Edit")->setText(QStringLiteral("старый"));
    whenModal<TAddDB_Form>([](TAddDB_Form& edit) {
        EXPECT_EQ(edit.windowTitle(), QStringLiteral("Изменить данные о базе данных"));
        EXPECT_EQ(child<QLineEdit>(&edit, "NameDB_Edit")->text(), QStringLiteral("Архив"));
        EXPECT_EQ(child<QLineEdit>(&edit, "Password_Edit")->text(), QStringLiteral("старый"));
        EXPECT_EQ(child<QLineEdit>(&edit, "PasswordAgain_Edit")->text(), QStringLiteral("старый"));
        auto* ok = child<QPushButton>(&edit, "OK_Button");
        // OK starts disabled and is enabled only by a change in the form.
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(ok->text(), QStringLiteral("&ОК"));
        // Passwords that differ keep the form open.
        typeText(child<QLineEdit>(&edit, "Password_Edit"), QStringLiteral("1"));
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(edit.isVisible());
        typeText(child<QLineEdit>(&edit, "PasswordAgain_Edit"), QStringLiteral("1"));
        // The name is set with spaces around it. The stored name checked below has them trimmed.
        child<QLineEdit>(&edit, "NameDB_Edit")->setText(QStringLiteral(" Архив 2003 "));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    child<QAction>(&form, "EditDB")->trigger();
    // The mismatch message is the only box of the whole edit.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пароли не совпадают!")});
    // A successful edit leaves the edited database as the current one.
    EXPECT_EQ(dm->CurrentDbId, id);
    EXPECT_EQ(dm->database(id)->name, QStringLiteral("Архив 2003"));
    // The stored password is the appended text, "старый" followed by "1".
    EXPECT_TRUE(dm->checkPassword(id, QStringLiteral("старый1")));
    EXPECT_TRUE(child<QLineEdit>(&form, "Password_Edit")->text().isEmpty());
}

TEST_F(Chooser, APasswordOffersARecoveryCodeShownOnceWhichOpensTheDatabaseInsteadOfThePassword)
{
    auto dm = openDataModule();
    TDB_Form form(*dm);
    // The handler captures by reference so it can queue the Yes answer on the fixture's dialogs.
    whenModal<TAddDB_Form>([&](TAddDB_Form& add) {
        // The add form states that data without a password is stored openly.
        EXPECT_TRUE(child<QLabel>(&add, "Protection_Label")->text().contains("без пароля данные хранятся открыто"));
        shoot(add, QStringLiteral("database_form_protection.png"));
        typeText(child<QLineEdit>(&add, "NameDB_Edit"), QStringLiteral("Клиника"));
        typeText(child<QLineEdit>(&add, "Password_Edit"), QStringLiteral("тайна"));
        typeText(child<QLineEdit>(&add, "PasswordAgain_Edit"), QStringLiteral("тайна"));
        // Yes accepts the offer of a recovery code, so a second box carrying the code follows.
        dialogs.answer(BoxAnswer::Yes);
        clickChild(&add, "OK_Button");
    });
    child<QAction>(&form, "AddDB")->trigger();
    ASSERT_EQ(dialogs.shown.size(), 2u) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Код восстановления"));
    EXPECT_EQ(dialogs.shown[0].buttons, BoxButtons::YesNo);
    const Box& shown = dialogs.shown[1];
    // The text of the code box can be selected, so the user can copy the code.
    EXPECT_TRUE(shown.selectable);
    // Seven groups of four upper-case letters or digits, joined by six hyphens: 34 characters in
    // all, captured whole in group 1.
    const QRegularExpressionMatch code =
        QRegularExpression(QStringLiteral("([0-9A-Z]{4}(-[0-9A-Z]{4}){6})")).match(shown.text);
    ASSERT_TRUE(code.hasMatch()) << shown.text.toStdString();
    const int id = dm->CurrentDbId;
    EXPECT_TRUE(dm->databaseProtected(id));

    // The code, not the password, typed into the chooser of the next run.
    auto next = openDataModule();
    // A second data module over the same folder stands for the next run, with no password typed
    // yet.
    TDB_Form chooser(*next);
    dialogs.shown.clear();
    child<QLineEdit>(&chooser, "Password_Edit")->setText(code.captured(1));
    // Fails if the password field's maximum length cuts the 34-character code.
    EXPECT_EQ(child<QLineEdit>(&chooser, "Password_Edit")->text(), code.captured(1)) << "cut by the field";
    clickChild(&chooser, "OK_Button");
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(next->CurrentDbId, id);
    // Opening with the code instead of the password still sets a database key.
    EXPECT_FALSE(next->databaseKey().isNull());
}

TEST_F(Chooser, RemovingThePasswordOfAProtectedDatabaseIsAskedFirst)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase(QStringLiteral("Клиника"), QStringLiteral("тайна"));
    TDB_Form form(*dm);
    child<QLineEdit>(&form, "Password_Edit")->setText(QStringLiteral("тайна"));
    // Clearing both password fields asks to remove the protection. Answering No keeps the form
    // open, and Cancel then leaves it without saving.
    whenModal<TAddDB_Form>([&](TAddDB_Form& edit) {
        child<QLineEdit>(&edit, "Password_Edit")->clear();
        child<QLineEdit>(&edit, "PasswordAgain_Edit")->clear();
        dialogs.answer(BoxAnswer::No);
        clickChild(&edit, "OK_Button");
        EXPECT_TRUE(edit.isVisible());
        clickChild(&edit, "Cancel_Button");
    });
    child<QAction>(&form, "EditDB")->trigger();
    // The question was the only box, with No as its default, and the database is still protected.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Без пароля данные хранятся открыто")));
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    EXPECT_TRUE(dm->databaseProtected(id));
}

TEST_F(Chooser, ANameTakenInAnyLetterCaseIsRefused)
{
    auto dm = openDataModule();
    dm->addDatabase(QStringLiteral("Клиника"), {});
    // The add form is built directly in "Add" mode, without going through the chooser.
    TAddDB_Form form(*dm, QStringLiteral("Add"));
    // The name differs from the existing one only in letter case. It is refused with one box, the
    // form is not accepted, and the catalogue still holds one database.
    typeText(child<QLineEdit>(&form, "NameDB_Edit"), QStringLiteral("КЛИНИКА"));
    clickChild(&form, "OK_Button");
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("База данных с таким именем уже существует!")});
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(dm->databases().size(), 1u);
}

TEST_F(Chooser, CancellingAtStartUpEndsTheProgramWithoutTheMainWindow)
{
    // One database exists before the start, so the chooser has something to list.
    openDataModule()->addDatabase(QStringLiteral("Клиника"), {});
    bool sawMainWindow = false;
    whenModal<TDB_Form>([](TDB_Form& chooser) {
        // The splash has gone before the chooser shows.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TSplash_Form*>(w) && w->isVisible());
        clickChild(&chooser, "Cancel_Button");
    });
    // The callback receives the main window form pointer, and |= records whether it was ever
    // non-null.
    ShellSession session = startShell([&](TDovrel_Form* form) { sawMainWindow |= form != nullptr; });
    EXPECT_TRUE(sawMainWindow); // built during the start, never shown
    EXPECT_EQ(session.form, nullptr);
    EXPECT_EQ(session.dm, nullptr);
    // Deferred deletions are run first, so windows already scheduled for deleteLater are gone
    // before the top-level widgets are scanned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<TDovrel_Form*>(w), nullptr);
        EXPECT_EQ(qobject_cast<TDB_Form*>(w), nullptr);
    }
}

TEST_F(Chooser, StartingOnAnEmptyCatalogueCreatesAndOpensADatabase)
{
    // Registered before startShell, so the chooser shown during start-up is answered: a database
    // is created through the nested add form, then OK opens it.
    whenModal<TDB_Form>([](TDB_Form& chooser) {
        createInForm(QStringLiteral("Клиника"), {});
        child<QAction>(&chooser, "AddDB")->trigger();
        clickChild(&chooser, "OK_Button");
    });
    ShellSession session = startShell();
    ASSERT_NE(session.form, nullptr);
    EXPECT_TRUE(session.form->isVisible());
    // The main window title ends with the name of the opened database.
    EXPECT_EQ(session.form->windowTitle(), QStringLiteral("Veltara Shell - Клиника"));
    EXPECT_EQ(session.dm->database(session.dm->CurrentDbId)->name, QStringLiteral("Клиника"));
    // No password was given, so no recovery-code boxes appear.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Chooser, AMissingDbFolderIsReportedAndNothingStarts)
{
    // With the DB folder removed, the start shows one error box and builds no main window.
    ASSERT_TRUE(QDir(folder.file("DB")).removeRecursively());
    ShellSession session = startShell();
    EXPECT_EQ(session.form, nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не могу открыть базу данных! Не существует папки DB!")});
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
}

// A server chosen earlier that does not answer: the start says so in Russian and lets the user choose again; "Этот
// компьютер" goes on with the files, and the choice is kept.
TEST_F(Chooser, AnUnreachableServerIsReportedAndTheUserChoosesThisComputer)
{
    {
        // The block destroys the QSettings object, and so writes the file, before the start reads
        // it.
        QSettings ini(folder.file("Dovrel.ini"), QSettings::IniFormat);
        ServerSettings unreachable;
        unreachable.host = folder.file("no-server");
        unreachable.port = 5432;
        unreachable.database = QStringLiteral("dovrel");
        unreachable.user = QStringLiteral("anna");
        unreachable.sslmode = QStringLiteral("require");
        writeServerSetting(ini, unreachable);
    }
    bool offered = false;
    // The server form is expected after the failed connection, showing the saved values. The
    // handler picks this computer and then registers the handler for the chooser that follows.
    whenModal<TServer_Form>([&](TServer_Form& form) {
        offered = true;
        EXPECT_EQ(child<QLineEdit>(&form, "Database_Edit")->text(), QStringLiteral("dovrel"));
        EXPECT_EQ(child<QComboBox>(&form, "SslMode_Combo")->currentData().toString(), QStringLiteral("require"));
        child<QRadioButton>(&form, "ThisComputer_Radio")->setChecked(true);
        clickChild(&form, "Ok_Button");
        // Registered from inside the server form's handler, so it is in place before the chooser
        // opens after OK.
        whenModal<TDB_Form>([](TDB_Form& chooser) {
            createInForm(QStringLiteral("Клиника"), {});
            child<QAction>(&chooser, "AddDB")->trigger();
            clickChild(&chooser, "OK_Button");
        });
    });
    ShellSession session = startShell();
    EXPECT_TRUE(offered);
    ASSERT_NE(session.form, nullptr);
    EXPECT_FALSE(session.dm->connection().onServer());
    // Only one box is shown, and its text begins with the host and port 5432 of the unreachable
    // server.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.startsWith(
        QStringLiteral("Сервер баз данных %1:5432 недоступен.").arg(folder.file("no-server"))))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
    QSettings ini(folder.file("Dovrel.ini"), QSettings::IniFormat);
    // Choosing this computer removes the server setting from Dovrel.ini.
    EXPECT_EQ(readServerSetting(ini), std::nullopt);
    // Resets the data server choice set during the start, so the next test begins without it.
    setDataServer(std::nullopt);
}

} // namespace
} // namespace dovrel::test
