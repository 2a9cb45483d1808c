// "Сервис" → "Резервная копия..." on a data folder with the three module libraries: the window writes a backup
// while the shell has its database open, and a restore of it gives the same lists and results, those of a
// protected database included, whose backup holds only its ciphertext.
#include "BackupFixture.h"
#include "Backup_Frm.h"
#include "DataBackup.h"
#include "Main_Frm.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace dovrel;
using namespace dovrel::test;

namespace {

class ShellBackup : public BackupData {
protected:
    // Writes a backup through the menu item into `into`, as the user does: the folder typed, then OK.
    void backUpThroughTheMenu(TDovrel_Form& form, const QString& into)
    {
        whenModal<TBackup_Form>([into](TBackup_Form& window) {
            auto* edit = child<QLineEdit>(window, "Folder_Edit");
            edit->selectAll();
            typeText(edit, into);
            click(&window, "Ok_Button");
        });
        action(form, "Backup")->trigger();
    }

    QTemporaryDir backups;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 55))};
};

TEST_F(ShellBackup, ARestoredBackupShowsTheSameListsAndResultsProtectedDatabasesIncluded)
{
    seedTwoDatabases();
    const QString clearBefore = contentsOf(clearId);
    const QString lockedBefore = contentsOf(lockedId, kPassword);
    ASSERT_TRUE(clearBefore.contains(QStringLiteral("Сидорова Анна"))) << clearBefore.toStdString();
    ASSERT_TRUE(lockedBefore.contains(QStringLiteral("Орлова Мария"))) << lockedBefore.toStdString();

    // Taken while the shell has the database open.
    auto dm = openDataModule();
    dm->openDatabase(clearId);
    auto form = openMainWindow(*dm);
    backUpThroughTheMenu(*form, backups.path());
    const QStringList taken = QDir(backups.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(taken, QStringList{QStringLiteral("Dovrel-backup-2026-12-14-1055")});
    const QString backup = backups.filePath(taken.first());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Information);
    EXPECT_TRUE(dialogs.last().text.contains(backup)) << dialogs.last().text.toStdString();

    // The protected database is ciphertext in the backup; the clear one is there in the clear.
    QFile shellCopy(backup + QStringLiteral("/DB/Dovrel.db"));
    ASSERT_TRUE(shellCopy.open(QIODevice::ReadOnly));
    const QByteArray bytes = shellCopy.readAll();
    EXPECT_TRUE(bytes.contains(QByteArrayLiteral("Петров Пётр")));
    for (const char* name : {"Кузнецов", "Орлова"})
        EXPECT_FALSE(bytes.contains(name)) << name;

    // Work after the backup: an examinee deleted, another added and tested.
    dm->deleteExaminees({dm->userQuery().idAt(0)});
    seed(*dm, QStringLiteral("Новиков Олег"), QStringLiteral("Зайцева Ольга"));
    form.reset();
    dm.reset();
    ASSERT_NE(contentsOf(clearId), clearBefore);

    DataBackup(folder.path()).restore(backup);
    EXPECT_EQ(contentsOf(clearId), clearBefore);
    EXPECT_EQ(contentsOf(lockedId, kPassword), lockedBefore);
    // The password still guards it.
    EXPECT_FALSE(openDataModule()->checkPassword(lockedId, QStringLiteral("не тот")));
}

TEST_F(ShellBackup, AFolderThatCannotTakeTheBackupIsToldAndTheWindowStays)
{
    auto dm = openWithDatabase();
    const struct {
        QString typed;
        BoxIcon icon;
        QString says;
    } cases[] = {
        {QString(), BoxIcon::Warning, QStringLiteral("Выберите папку, в которую записать резервную копию.")},
        {backups.filePath(QStringLiteral("нет такой")), BoxIcon::Error, QStringLiteral("Папки \"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.shown.clear();
        TBackup_Form window(folder.path());
        window.show();
        auto* edit = child<QLineEdit>(window, "Folder_Edit");
        edit->clear();
        typeText(edit, c.typed);
        click(&window, "Ok_Button");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().icon, c.icon);
        EXPECT_TRUE(dialogs.last().text.contains(c.says)) << dialogs.last().text.toStdString();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.written(), QString());
    }
    EXPECT_TRUE(QDir(backups.path()).isEmpty());

    // The folder chosen last is offered again.
    {
        TBackup_Form window(folder.path());
        window.show();
        auto* edit = child<QLineEdit>(window, "Folder_Edit");
        edit->clear();
        typeText(edit, backups.path());
        click(&window, "Ok_Button");
        EXPECT_FALSE(window.written().isEmpty());
        shoot(window, QStringLiteral("backup.png"));
    }
    TBackup_Form again(folder.path());
    EXPECT_EQ(child<QLineEdit>(again, "Folder_Edit")->text(), QDir::toNativeSeparators(backups.path()));
    EXPECT_TRUE(child<QLabel>(again, "Target_Label")->text().contains(QStringLiteral("Dovrel-backup-2026-12-14-1055")));
}

} // namespace
