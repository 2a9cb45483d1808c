// Draws every window of the shell into PNG files, on a demonstration database with ten examinees, so that the
// windows can be looked at as a user sees them (run under a virtual display: xvfb-run -a shell_screens OUTDIR).
// Not a test: it checks nothing.
#include "About_Frm.h"
#include "AddDB_Frm.h"
#include "Application.h"
#include "Backup_Frm.h"
#include "DB_Frm.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Group_Frm.h"
#include "Main_Frm.h"
#include "ProgramFolder.h"
#include "Sour_Frm.h"
#include "Splash_Frm.h"
#include "User_Frm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using namespace dovrel;

namespace {
// Showing the widget and processing events first lets pending layout and paint run, so the grab
// has the finished window; it is saved as NAME.png in dir.
void save(QWidget& w, const QString& dir, const QString& name)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installRussianTranslation(app);
    // The output folder comes from the first argument, or else the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The temporary folder is both the program folder and the settings location, so nothing
    // outside it is read or written, and it is removed when main returns.
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("DB"));
    setProgramFolder(folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // The module list gives the main window three module sections; if the file cannot be opened,
    // nothing is written and the run goes on.
    QFile list(programPath(QStringLiteral("Dovrel_Mod.ini")));
    if (list.open(QIODevice::WriteOnly))
        list.write(
            "[QUINDAR]\nMenu=QUINDAR\nShortCaption=16 PF\nCaption=Опросник Кеттелла (16 PF)\nModule=Quindar.so\n"
            "[COLVANE]\nMenu=COLVANE\nShortCaption=Тест Люшера\nCaption=Тест М.Люшера\nModule=Colvane.so\n"
            "[SARVIK]\nMenu=SARVIK\nShortCaption=Sarvik\nCaption=Личностный опросник Sarvik\nModule=Sarvik.so\n");
    list.close();

    TSplash_Form splash;
    splash.step();
    splash.step();
    save(splash, out, QStringLiteral("splash"));
    splash.hide();

    TDovrel_DataModule dm;
    {
        // The chooser is drawn once before any database exists, then again after two are added,
        // one with a password and one without.
        TDB_Form empty(dm);
        save(empty, out, QStringLiteral("chooser-empty"));
    }
    dm.addDatabase(QStringLiteral("Архив 2003"), QStringLiteral("секрет"));
    dm.addDatabase(QStringLiteral("Клиника"), {});
    for (const char* g : {"Первая смена", "Вторая смена", "Студенты"})
        dm.addGroup(QString::fromUtf8(g));
    const struct {
        const char* fio;
        int age;
        const char* sex;
        const char* group;
    } people[] = {
        {"Иванов Иван Иванович", 34, "М", "Первая смена"},  {"Петрова Анна Сергеевна", 27, "Ж", "Вторая смена"},
        {"Сидоров Олег Петрович", 45, "М", "Первая смена"}, {"Кузнецова Мария Ивановна", 19, "Ж", "Студенты"},
        {"Смирнов Алексей Викторович", 52, "М", ""},        {"Ёлкина Светлана Андреевна", 38, "Ж", "Вторая смена"},
        {"Васильев Дмитрий Олегович", 21, "М", "Студенты"}, {"Новикова Екатерина Павловна", 30, "Ж", "Первая смена"},
        {"Фёдоров Константин Юрьевич", 61, "М", ""},        {"Морозова Ольга Николаевна", 25, "Ж", "Студенты"},
    };
    for (const auto& p : people)
        dm.addExaminee({QString::fromUtf8(p.fio), p.age, QString::fromUtf8(p.sex), QString::fromUtf8(p.group)});
    // Test dates are set directly for ids divisible by 3 or by 2, so the list shows some rows with
    // one date, some with both (an id of 6, say), and some with none.
    dm.connection().exec(QStringLiteral("UPDATE \"USER\" SET QUINDAR = '2024-03-05' WHERE ID_USER % 3 = 0"));
    dm.connection().exec(QStringLiteral("UPDATE \"USER\" SET COLVANE = '2024-04-12' WHERE ID_USER % 2 = 0"));

    {
        TDB_Form chooser(dm);
        save(chooser, out, QStringLiteral("chooser"));
    }
    {
        TAddDB_Form add(dm, QStringLiteral("Add"));
        save(add, out, QStringLiteral("database-form"));
    }
    TDovrel_Form form(dm);
    // The list is sorted by name and then by age descending, and the third row is selected before
    // the capture.
    dm.SortFields = QStringList{QStringLiteral("FIO"), QStringLiteral("AGE DESC")};
    form.showList();
    form.grid()->setCurrentRow(2);
    save(form, out, QStringLiteral("main"));
    form.grid()->setBestFit(false);
    save(form, out, QStringLiteral("main-nofit"));
    form.grid()->setBestFit(true);
    // A narrow column sorted first: its whole title under the mark.
    dm.SortFields = QStringList{QStringLiteral("SEX"), QStringLiteral("AGE DESC")};
    form.showList();
    save(form, out, QStringLiteral("main-sorted"));
    dm.SortFields = QStringList{QStringLiteral("FIO"), QStringLiteral("AGE DESC")};
    form.showList();
    {
        QFile help(programPath(QStringLiteral("Dovrel.html")));
        // Help is copied from the distribution folder into the program folder; the help window is
        // drawn only if a child with that name exists.
        QFile::copy(QStringLiteral(DOVREL_DIST_DIR "/Dovrel.html"), help.fileName());
        showHelp(&form, QStringLiteral("Dovrel.html"), 1);
        if (auto* window = form.findChild<QWidget*>(QStringLiteral("Help_Form")))
            save(*window, out, QStringLiteral("help"));
    }
    {
        const Examinee e = dm.userQuery().examinee(2);
        TUser_Form edit(dm, QStringLiteral("Edit"), e, &form);
        save(edit, out, QStringLiteral("editor"));
        TUser_Form add(dm, QStringLiteral("Add"), std::nullopt, &form);
        save(add, out, QStringLiteral("editor-add"));
    }
    {
        TGroup_Form groups(dm, &form);
        save(groups, out, QStringLiteral("groups"));
        // The input box is modal and blocks the call below, so a zero-delay timer fires inside its
        // event loop, draws the active modal widget and closes it, which lets input return.
        QTimer::singleShot(0, &groups, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                save(*box, out, QStringLiteral("group-input"));
                box->close();
            }
        });
        RealDialogs().input(&groups, {QStringLiteral("Добавить группу"), QStringLiteral("Группа"), {}});
    }
    {
        TSource_Form search(dm, &form);
        save(search, out, QStringLiteral("search"));
    }
    {
        TBackup_Form backup(dataFolder(), &form);
        save(backup, out, QStringLiteral("backup"));
    }
    {
        TAbout_Form about(dm.SupportMail, &form);
        save(about, out, QStringLiteral("about"));
    }
    // Each top-level menu is popped up at the origin, drawn into menu-OBJECTNAME.png and hidden;
    // actions without a menu are skipped.
    for (QAction* menu : form.menuBar()->actions()) {
        if (!menu->menu())
            continue;
        menu->menu()->popup(QPoint(0, 0));
        QApplication::processEvents();
        menu->menu()->grab().save(QDir(out).filePath(QStringLiteral("menu-%1.png").arg(menu->menu()->objectName())));
        menu->menu()->hide();
    }
    dm.DataModuleDestroy();
    return 0;
}
