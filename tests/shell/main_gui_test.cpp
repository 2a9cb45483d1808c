// The main window: enable states, title-click sorting, column fitting, the module items and running a module.
#include "GuiFixture.h"

#include "About_Frm.h"
#include "DB_Frm.h"
#include "Help_Frm.h"
#include "Main_Frm.h"
#include "Sour_Frm.h"
#include "Startup.h"
#include "User_Frm.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

namespace dovrel::test {
namespace {

class MainWindow : public ShellGui {
protected:
    // Clicks the middle of a column's title inside the header viewport, optionally with modifiers
    // such as Ctrl, so the click takes the same path as a user's.
    static void clickTitle(TDovrel_Form& form, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView* header = form.grid()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
    }
    // Grabs the pixels of one title, so sort marks can be compared without reading them.
    static QImage titleImage(TDovrel_Form& form, int column)
    {
        QHeaderView* header = form.grid()->horizontalHeader();
        return header
            ->grab(QRect(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height()))
            .toImage();
    }
    // Lists a menu's item texts with "-" for each separator, so a whole menu compares as one list.
    static QStringList menuTexts(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
};

TEST_F(MainWindow, CommandsNeedingAnExamineeFollowTheListBetweenEmptyAndNot)
{
    auto dm = openWithDatabase();
    auto form = openMainWindow(*dm);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Veltara Shell - Клиника"));
    // These commands act on a chosen examinee, so they must be enabled exactly when the list has a
    // row.
    const char* needRow[] = {"EditTest", "DelTest", "CutTest", "CopyTest", "SeekTest"};
    auto* testing = child<QMenu>(form.get(), "Testing_Menu");
    auto* exportMenu = child<QMenu>(form.get(), "ExportExcel_Menu");
    // Add is enabled in both states. Paste stays off because nothing has been copied, and Search
    // next stays off because no search has run.
    auto expectEnabled = [&](bool on) {
        for (const char* name : needRow)
            EXPECT_EQ(action(*form, name)->isEnabled(), on) << name;
        EXPECT_EQ(testing->menuAction()->isEnabled(), on);
        EXPECT_EQ(exportMenu->menuAction()->isEnabled(), on);
        EXPECT_TRUE(action(*form, "AddTest")->isEnabled());
        EXPECT_FALSE(action(*form, "PasteTest")->isEnabled());
        EXPECT_FALSE(action(*form, "SearchNext")->isEnabled());
    };
    expectEnabled(false);

    // whenModal sets up how the editor is filled before the trigger below opens it modally. A
    // name, sex index 1 and age 30 make an examinee the editor accepts.
    whenModal<TUser_Form>([](TUser_Form& editor) {
        typeText(child<QLineEdit>(&editor, "Fio_Edit"), QStringLiteral("Иванов Иван"));
        child<QComboBox>(&editor, "Sex_ComboBox")->setCurrentIndex(1);
        QTest::keyClicks(child<QWidget>(&editor, "Age_SpinEdit"), "30");
        clickChild(&editor, "Ok_Button");
    });
    action(*form, "AddTest")->trigger();
    ASSERT_EQ(names(*dm), QStringList{QStringLiteral("Иванов Иван")});
    expectEnabled(true);

    // The queued Yes answers the deletion's confirmation.
    dialogs.answer(BoxAnswer::Yes);
    action(*form, "DelTest")->trigger();
    EXPECT_TRUE(names(*dm).isEmpty());
    expectEnabled(false);
}

TEST_F(MainWindow, ActionsMenusAndToolBarAreAsTheUserKnowsThem)
{
    auto dm = openWithDatabase();
    auto form = openMainWindow(*dm);
    struct Expect {
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
    };
    // Each action's caption, tooltip and shortcut. An empty QKeySequence means no shortcut.
    const Expect expected[] = {
        {"NewDB", "&Создать...", "Создать новую базу данных", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"OpenDB", "&Открыть...", "Открыть базу данных", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Exit", "&Выход", "Выход", {}},
        {"AddTest", "&Добавить...", "Добавить нового тестируемого", QKeySequence(Qt::Key_Insert)},
        {"EditTest", "&Изменить...", "Редактировать данные тестируемого", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {"DelTest", "&Удалить...", "Удалить тестируемого", QKeySequence(Qt::Key_Delete)},
        {"CutTest", "&Вырезать", "Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"CopyTest", "&Копировать", "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"PasteTest", "&Вставить", "Вставить", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"SeekTest", "&Найти...", "Найти тестируемого в текущей базе данных", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"SearchNext", "Най&ти далее", "Продолжить поиск с текущей записи", QKeySequence(Qt::Key_F3)},
        {"BestFit", "Подобрать ширину столбцов", "Подобрать ширину столбцов", {}},
        {"Help", "&Содержание", "Помощь по Veltara Shell", QKeySequence(Qt::Key_F1)},
        {"InternetHelp", "\"Veltara\" в &Интернете", "\"Veltara\" в Интернете", {}},
        {"About", "&О программе...", "О программе и ее авторах", {}},
    };
    for (const Expect& e : expected) {
        QAction* a = action(*form, e.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption)) << e.name;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(e.hint)) << e.name;
        EXPECT_EQ(a->shortcut(), e.shortcut) << e.name;
    }
    EXPECT_EQ(action(*form, "Group")->text(), QStringLiteral("&Группы..."));

    QStringList titles;
    for (const QAction* a : form->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&База данных", "&Тестируемые", "Те&стирование", "&Сервис", "&Помощь"}));
    // Menus are read by position: 0 is the database, 1 the examinees, 3 the service and 4 the help
    // menu. The testing menu at 2 depends on the module list and is checked in other tests.
    const QList<QAction*> menus = form->menuBar()->actions();
    EXPECT_EQ(menuTexts(menus[0]->menu()),
              (QStringList{"&Создать...", "&Открыть...", "-", "&Экспорт в Excel", "-", "&Выход"}));
    EXPECT_EQ(menuTexts(menus[1]->menu()), (QStringList{"&Добавить...", "&Изменить...", "&Удалить...", "-", "&Вырезать",
                                                        "&Копировать", "&Вставить", "-", "&Найти...", "Най&ти далее"}));
    EXPECT_EQ(menuTexts(menus[3]->menu()),
              (QStringList{"&Группы...", "-", "&Резервная копия...", "-", "Подобрать ширину столбцов"}));
    EXPECT_EQ(menuTexts(menus[4]->menu()), (QStringList{"&Содержание", "\"Veltara\" в &Интернете", "&О программе..."}));

    auto* popup = child<QMenu>(form.get(), "Grid_PopupMenu");
    EXPECT_EQ(menuTexts(popup), (QStringList{"&Добавить...", "&Изменить...", "-", "&Вырезать", "&Копировать",
                                             "&Вставить", "-", "&Удалить..."}));
    // The popup's default item is the edit command.
    EXPECT_EQ(popup->defaultAction(), action(*form, "EditTest"));

    QStringList bar;
    for (const QAction* a : child<QToolBar>(form.get(), "Tool_Bar")->actions()) {
        bar << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // Each toolbar button other than a separator must carry an icon.
        EXPECT_TRUE(a->isSeparator() || !a->icon().isNull()) << a->objectName().toStdString();
    }
    EXPECT_EQ(bar, (QStringList{"NewDB", "OpenDB", "-", "AddTest", "EditTest", "DelTest", "-", "CutTest", "CopyTest",
                                "PasteTest", "-", "SeekTest"}));
}

TEST_F(MainWindow, TitleClicksSortAndKeepTheCurrentExaminee)
{
    auto dm = openWithDatabase();
    add(*dm, "иванов андрей", 40);
    add(*dm, "Борисова Анна", 30, "Ж");
    const qint64 kept = add(*dm, "Иванов Андрей", 25);
    add(*dm, "ёлкин Пётр", 52);
    auto form = openMainWindow(*dm);
    // The first opening sorts by "fio" as stored. The steps upper-case the fields before
    // comparing, because an entry keeps the letter case it was saved with.
    ASSERT_EQ(dm->SortFields, QStringList{QStringLiteral("fio")});
    form->grid()->setCurrentRow(dm->userQuery().rowOfId(kept));

    struct Step {
        int column;
        Qt::KeyboardModifiers modifiers;
        QStringList sortFields;
        QStringList namesAndAges;
    };
    auto listed = [&] {
        QStringList out;
        for (int row = 0; row < dm->userQuery().rowCount(); ++row) {
            const Examinee e = dm->userQuery().examinee(row);
            out << e.fio + QLatin1Char(' ') + QString::number(e.age.value_or(0));
        }
        return out;
    };
    // Each step clicks one title and gives the expected sort fields and rows. "иванов андрей" and
    // "Иванов Андрей" tie on the case-blind name, so while AGE is a key only the age separates
    // them: 25 first going up, 40 first going down.
    const Step steps[] = {
        {ExamineeModel::FioColumn,
         Qt::NoModifier,
         {"FIO DESC"},
         {"иванов андрей 40", "Иванов Андрей 25", "ёлкин Пётр 52", "Борисова Анна 30"}},
        {ExamineeModel::FioColumn,
         Qt::NoModifier,
         {"FIO"},
         {"Борисова Анна 30", "ёлкин Пётр 52", "иванов андрей 40", "Иванов Андрей 25"}},
        {ExamineeModel::AgeColumn,
         Qt::ControlModifier,
         {"FIO", "AGE"},
         {"Борисова Анна 30", "ёлкин Пётр 52", "Иванов Андрей 25", "иванов андрей 40"}},
        {ExamineeModel::AgeColumn,
         Qt::ControlModifier,
         {"FIO", "AGE DESC"},
         {"Борисова Анна 30", "ёлкин Пётр 52", "иванов андрей 40", "Иванов Андрей 25"}},
        {ExamineeModel::AgeColumn,
         Qt::ControlModifier,
         {"FIO"},
         {"Борисова Анна 30", "ёлкин Пётр 52", "иванов андрей 40", "Иванов Андрей 25"}},
        {ExamineeModel::AgeColumn,
         Qt::NoModifier,
         {"AGE"},
         {"Иванов Андрей 25", "Борисова Анна 30", "иванов андрей 40", "ёлкин Пётр 52"}},
    };
    for (const Step& s : steps) {
        clickTitle(*form, s.column, s.modifiers);
        QStringList upper;
        for (const QString& f : dm->SortFields)
            upper << f.toUpper();
        EXPECT_EQ(upper, s.sortFields);
        EXPECT_EQ(listed(), s.namesAndAges);
        // After each re-sort the grid's current row is still the same examinee.
        EXPECT_EQ(form->grid()->currentId(), kept);
    }
    // No message box appears at any step.
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindow, TitlesShowDirectionAndWithSeveralColumnsThePosition)
{
    auto dm = openWithDatabase();
    add(*dm, "Петров", 30);
    auto form = openMainWindow(*dm);
    clickTitle(*form, ExamineeModel::FioColumn); // FIO descending
    clickTitle(*form, ExamineeModel::FioColumn); // FIO ascending, alone
    // These two images are the baseline: FIO ascending as the only key, and AGE unsorted.
    const QImage fioAlone = titleImage(*form, ExamineeModel::FioColumn);
    const QImage ageUnsorted = titleImage(*form, ExamineeModel::AgeColumn);
    clickTitle(*form, ExamineeModel::AgeColumn, Qt::ControlModifier);
    const QImage fioFirst = titleImage(*form, ExamineeModel::FioColumn);
    const QImage ageSecond = titleImage(*form, ExamineeModel::AgeColumn);
    EXPECT_NE(fioAlone, fioFirst);                                    // the number 1 joins the arrow
    EXPECT_NE(ageUnsorted, ageSecond);                                // arrow and number 2
    clickTitle(*form, ExamineeModel::AgeColumn, Qt::ControlModifier); // AGE descending
    EXPECT_NE(titleImage(*form, ExamineeModel::AgeColumn), ageSecond);
    clickTitle(*form, ExamineeModel::AgeColumn, Qt::ControlModifier); // AGE out again
    // Removing the second key restores both titles pixel for pixel.
    EXPECT_EQ(titleImage(*form, ExamineeModel::FioColumn), fioAlone);
    EXPECT_EQ(titleImage(*form, ExamineeModel::AgeColumn), ageUnsorted);
}

TEST_F(MainWindow, ANarrowColumnKeepsItsWholeTitleBesideTheSortMark)
{
    auto dm = openWithDatabase();
    add(*dm, "Петров", 30);
    auto form = openMainWindow(*dm);
    // The grid's header is a TSortHeader, which can report the title text it actually shows.
    auto* header = static_cast<TSortHeader*>(form->grid()->horizontalHeader());
    form->grid()->setBestFit(false);
    // With best fit off the sex column has width 46, narrow enough that the title must share its
    // space with the sort mark.
    ASSERT_EQ(header->sectionSize(ExamineeModel::SexColumn), 46);
    clickTitle(*form, ExamineeModel::SexColumn);
    clickTitle(*form, ExamineeModel::AgeColumn, Qt::ControlModifier); // the mark of SEX is "▲1" now
    ASSERT_EQ(dm->SortFields, (QStringList{"SEX", "AGE"}));
    // Each title is shown whole, without being cut to make room for the mark.
    EXPECT_EQ(header->titleShown(ExamineeModel::SexColumn), QStringLiteral("Пол"));
    EXPECT_EQ(header->titleShown(ExamineeModel::AgeColumn), QStringLiteral("Возраст"));
}

TEST_F(MainWindow, F1OpensTheHelpWindowAtTheFirstTopicWithoutABrowser)
{
    folder.copyFromDist(QStringLiteral("Dovrel.html"));
    auto dm = openWithDatabase();
    auto form = openMainWindow(*dm);
    // DesktopUrls records every address handed to the desktop, so the test can check that no
    // browser was asked.
    DesktopUrls desktop;

    // The window must be active and the grid focused for the F1 key press to reach the help
    // command.
    QApplication::setActiveWindow(form.get());
    form->grid()->setFocus();
    QTest::keyClick(form->grid(), Qt::Key_F1);
    auto* help = form->findChild<THelp_Form*>(QStringLiteral("Help_Form"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowModality(), Qt::NonModal) << "the list stays usable beside the help";
    QUrl topic = QUrl::fromLocalFile(folder.file(QStringLiteral("Dovrel.html")));
    // The help opens the HTML file copied into the folder, at fragment "1".
    topic.setFragment(QStringLiteral("1"));
    EXPECT_EQ(help->source(), topic);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Veltara Shell — справка"));
    EXPECT_TRUE(child<QTextBrowser>(help, "Help_Browser")->toPlainText().contains(QStringLiteral("Начало работы")));
    // Asking for help again reuses the open help window instead of creating another.
    action(*form, "Help")->trigger();
    EXPECT_EQ(form->findChildren<THelp_Form*>().size(), 1);
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(MainWindow, TheSiteAndTheMailAddressGoToTheDesktopOrAreShownToCopy)
{
    auto dm = openWithDatabase();
    auto form = openMainWindow(*dm);
    // The site's address goes to the desktop. It is also shown in a box with selectable text,
    // owned by the main window, so it can be copied.
    action(*form, "InternetHelp")->trigger();
    ASSERT_EQ(dialogs.addresses.size(), 1u);
    EXPECT_EQ(dialogs.addresses[0], QUrl(QStringLiteral("https://www.veltara.ru/")));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().selectable);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("https://www.veltara.ru/")));
    EXPECT_EQ(dialogs.owners.back().window, form.get());

    // The first click on the mail label gives a box naming the address, owned by the About form.
    // After desktopOpens is set, the second click hands the address over again but shows nothing.
    whenModal<TAbout_Form>([&](TAbout_Form& about) {
        QTest::mouseClick(child<QLabel>(&about, "Mail_Label"), Qt::LeftButton);
        EXPECT_EQ(dialogs.addresses.back(), QUrl(QStringLiteral("mailto:support@veltara.ru")));
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("support@veltara.ru")));
        EXPECT_EQ(dialogs.owners.back().name, QStringLiteral("About_Form"));
        dialogs.desktopOpens = true;
        QTest::mouseClick(child<QLabel>(&about, "Mail_Label"), Qt::LeftButton);
        about.accept();
    });
    action(*form, "About")->trigger();
    // Three addresses were handed over: the site and two mail clicks. Only two boxes were shown.
    EXPECT_EQ(dialogs.addresses.size(), 3u);
    EXPECT_EQ(dialogs.shown.size(), 2u) << "a mail program that opens needs no box";
}

TEST_F(MainWindow, BestFitFillsTheGridAndItsChoiceLastsOverARestart)
{
    // The database id outlives the first session so that the restart can reopen the same database.
    int dbId = 0;
    {
        auto dm = openWithDatabase();
        dbId = dm->CurrentDbId;
        add(*dm, "Петров", 30);
        auto form = openMainWindow(*dm);
        TExamineeGrid* grid = form->grid();
        ASSERT_TRUE(action(*form, "BestFit")->isChecked());
        // With best fit on, the columns from 1 onward together fill the viewport width exactly.
        // Column 0 is not counted.
        int total = 0;
        for (int c = 1; c < dm->userQuery().columnCount(); ++c)
            total += grid->columnWidth(c);
        EXPECT_EQ(total, grid->viewport()->width());

        // Turning best fit off is stored in dm->BestFit and gives fixed widths, for example 188
        // for the name column.
        action(*form, "BestFit")->trigger();
        EXPECT_FALSE(dm->BestFit);
        EXPECT_EQ(grid->columnWidth(ExamineeModel::FioColumn), 188);
        EXPECT_EQ(grid->columnWidth(ExamineeModel::SexColumn), 46);
        EXPECT_EQ(grid->columnWidth(ExamineeModel::GroupColumn), 161);
        EXPECT_EQ(grid->columnWidth(ExamineeModel::FirstDateColumn), 110);
        // The form is closed and the data module destroyed before a new data module opens, so the
        // choice must last over a full restart.
        form->close();
        form.reset();
        dm->DataModuleDestroy();
    }
    auto dm = openDataModule();
    dm->openDatabase(dbId);
    auto form = openMainWindow(*dm);
    EXPECT_FALSE(action(*form, "BestFit")->isChecked());
    EXPECT_FALSE(form->grid()->bestFit());
    EXPECT_EQ(form->grid()->columnWidth(ExamineeModel::FioColumn), 188);
}

TEST_F(MainWindow, PlacementComesBackAtTheNextStart)
{
    auto dm = openWithDatabase();
    {
        auto form = openMainWindow(*dm);
        // The first opening has the size 891x633. A geometry changed before closing comes back at
        // the next opening.
        EXPECT_EQ(form->size(), QSize(891, 633));
        form->setGeometry(40, 50, 700, 500);
        form->close();
    }
    auto form = openMainWindow(*dm);
    EXPECT_EQ(form->size(), QSize(700, 500));
}

TEST_F(MainWindow, ModuleColumnsAndMenusComeFromTheModuleListInFileOrder)
{
    // Sections are read in file order. The 1BAD section, which has no ShortCaption and no Module,
    // is left out, so only ZETA and ALPHA become menu items and date columns.
    writeModuleList("[ZETA]\nMenu=ZETA\nShortCaption=Зета\nCaption=Тест Зета\nModule=Zeta.so\n\n"
                    "[1BAD]\nMenu=1BAD\nCaption=Плохой\n\n"
                    "[ALPHA]\nMenu=ALPHA\nShortCaption=Альфа\nCaption=Тест Альфа\nModule=Alpha.so\n");
    auto dm = openWithDatabase();
    add(*dm, "Петров", 30);
    auto form = openMainWindow(*dm);
    auto* testing = child<QMenu>(form.get(), "Testing_Menu");
    EXPECT_EQ(menuTexts(testing), (QStringList{"Тест Зета", "Тест Альфа"}));
    // The export menu repeats the module items, then adds a separator and the research data item.
    EXPECT_EQ(menuTexts(child<QMenu>(form.get(), "ExportExcel_Menu")),
              (QStringList{"Тест Зета", "Тест Альфа", "-", "Данные для исследования..."}));
    EXPECT_EQ(testing->actions()[0]->objectName(), QStringLiteral("ZETA"));
    EXPECT_TRUE(testing->menuAction()->isVisible());
    const auto& list = dm->userQuery();
    // There is one date column for each listed module, headed by its short caption.
    ASSERT_EQ(list.columnCount(), ExamineeModel::FirstDateColumn + 2);
    EXPECT_EQ(list.headerData(ExamineeModel::FirstDateColumn, Qt::Horizontal).toString(), QStringLiteral("Зета"));
    EXPECT_EQ(list.headerData(ExamineeModel::FirstDateColumn + 1, Qt::Horizontal).toString(), QStringLiteral("Альфа"));
    // Choosing a module whose library is missing does nothing, and says nothing.
    testing->actions()[1]->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, WithoutModulesTheTestingMenuIsHiddenAndDisabled)
{
    // A module list that holds only a comment line.
    writeModuleList("; nothing installed\n");
    auto dm = openWithDatabase();
    add(*dm, "Петров", 30);
    auto form = openMainWindow(*dm);
    auto* testing = child<QMenu>(form.get(), "Testing_Menu");
    EXPECT_FALSE(testing->menuAction()->isVisible());
    EXPECT_FALSE(testing->menuAction()->isEnabled());
    EXPECT_TRUE(child<QMenu>(form.get(), "ExportExcel_Menu")->actions().isEmpty());
    // With no modules there are no date columns at all.
    EXPECT_EQ(dm->userQuery().columnCount(), ExamineeModel::FirstDateColumn);
}

class RunningModules : public MainWindow {
protected:
    // The probe library reads these application properties: the file to record into, the result to
    // return and whether to throw. The destructor clears them, so one test's settings do not reach
    // the next.
    RunningModules()
    {
        recordPath = folder.file("probe.txt");
        qApp->setProperty("dovrel.probe.file", recordPath);
        qApp->setProperty("dovrel.probe.result", 0);
        qApp->setProperty("dovrel.probe.throw", false);
    }
    ~RunningModules() override
    {
        for (const char* p : {"dovrel.probe.file", "dovrel.probe.result", "dovrel.probe.throw", "dovrel.probe.stored"})
            qApp->setProperty(p, QVariant());
    }
    // Writes a module list whose only module is PROBE, backed by the given library.
    void listProbe(const QString& library)
    {
        writeModuleList(
            ("[PROBE]\nMenu=PROBE\nShortCaption=Проба\nCaption=Пробный модуль\nModule=" + library + "\n").toUtf8());
    }
    // Returns what the probe recorded, or empty bytes when the file cannot be opened.
    QByteArray record()
    {
        QFile file(recordPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Records whether the window was hidden and shown again.
    class VisibilityLog : public QObject {
    public:
        QStringList events;
        // Returns false so the window still receives every event.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                events << QStringLiteral("hide");
            else if (e->type() == QEvent::Show)
                events << QStringLiteral("show");
            return false;
        }
    };

    QString recordPath;
    // A fixed clock makes the date written for a stored result predictable.
    FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(10, 0))};
};

TEST_F(RunningModules, TheWindowHidesWhileTheModuleRunsAndAStoredResultIsDated)
{
    listProbe(SHELL_PROBE);
    auto dm = openWithDatabase();
    add(*dm, "Андреев", 30);
    const qint64 tested = add(*dm, "Яковлев", 40);
    auto form = openMainWindow(*dm);
    const QRect placed(60, 70, 800, 600);
    form->setGeometry(placed);
    form->grid()->setCurrentRow(dm->userQuery().rowOfId(tested));
    VisibilityLog log;
    form->installEventFilter(&log);
    QAction* item = child<QMenu>(form.get(), "Testing_Menu")->actions().value(0);
    ASSERT_NE(item, nullptr);

    item->trigger(); // result 0: nothing stored
    EXPECT_EQ(log.events, (QStringList{"hide", "show"}));
    // The probe was handed the id of the current examinee.
    EXPECT_TRUE(record().contains("IdUser=" + QByteArray::number(tested)));
    EXPECT_FALSE(dm->userQuery().dateAt(dm->userQuery().rowOfId(tested), "PROBE").isValid());
    EXPECT_EQ(form->grid()->currentId(), tested);
    // When the module returns, the window comes back on the same examinee and at the same
    // geometry.
    EXPECT_EQ(form->geometry(), placed);

    // Result 1 means a result was stored. The module's date column then gets the clock's date, and
    // the list is reloaded with the first row current.
    qApp->setProperty("dovrel.probe.result", 1);
    log.events.clear();
    item->trigger();
    EXPECT_EQ(log.events, (QStringList{"hide", "show"}));
    EXPECT_EQ(dm->userQuery().dateAt(dm->userQuery().rowOfId(tested), "PROBE"), QDate(2024, 6, 15));
    EXPECT_EQ(form->grid()->currentIndex().row(), 0); // reloaded, on the first row
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Another program holds the shell database while the module stores its result: the user may try the date again,
// and on giving up is told that the result is stored and the date is not.
TEST_F(RunningModules, ALockedDateIsOfferedAgainAndGivingUpSaysTheResultIsStored)
{
    listProbe(SHELL_PROBE);
    qApp->setProperty("dovrel.probe.result", 1);
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Андреев", 30);
    auto form = openMainWindow(*dm);
    // HeldLock keeps the shell database file locked for the whole test, so each attempt to write
    // the date fails.
    HeldLock lock(folder.file("DB/Dovrel.db"));
    // Yes to the first question retries and fails again. No to the second gives up, which brings
    // the final warning.
    dialogs.answer(BoxAnswer::Yes); // still locked
    dialogs.answer(BoxAnswer::No);
    child<QMenu>(form.get(), "Testing_Menu")->actions().value(0)->trigger();

    const QString question = QStringLiteral("Результат теста сохранён, но дату тестирования записать не удалось: база "
                                            "данных занята другой программой.\n\nПовторить попытку?");
    const QString givenUp = QStringLiteral("Результат теста сохранён, но дата тестирования не записана, и в списке "
                                           "тестируемый пока выглядит непротестированным. Дата будет записана при "
                                           "следующем запуске программы.");
    EXPECT_EQ(dialogs.texts(), (QStringList{question, question, givenUp}));
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Запись даты тестирования"));
    EXPECT_EQ(dialogs.shown[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(dialogs.shown[0].defaultAnswer, BoxAnswer::Yes);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Предупреждение"));
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Warning);
    EXPECT_FALSE(dm->userQuery().dateAt(dm->userQuery().rowOfId(id), "PROBE").isValid());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->grid()->currentId(), id);
}

// The next start writes the missing date; while the shell database is locked it says so and starts all the same.
TEST_F(RunningModules, AtStartAMissingDateIsWrittenOrALockIsToldAndTheStartGoesOn)
{
    listProbe(SHELL_PROBE);
    qint64 id = 0;
    {
        auto dm = openWithDatabase();
        id = add(*dm, "Андреев", 30);
    }
    // Names the examinee whose stored result still lacks its date, which the next start has to
    // write.
    qApp->setProperty("dovrel.probe.stored", QByteArray::number(id));
    // Each start confirms the database chooser with OK and then runs the whole start-up.
    const auto start = [] {
        whenModal<TDB_Form>([](TDB_Form& chooser) { clickChild(&chooser, "OK_Button"); });
        return startShell();
    };
    {
        HeldLock lock(folder.file("DB/Dovrel.db"));
        ShellSession session = start();
        ASSERT_NE(session.form, nullptr);
        // While the file is locked the date stays missing and one warning is shown, yet the main
        // window still opens.
        EXPECT_FALSE(session.dm->userQuery().dateAt(0, "PROBE").isValid());
        EXPECT_EQ(dialogs.texts(),
                  QStringList{QStringLiteral("Не удалось записать даты тестирования для результатов, сохранённых "
                                             "модулями: база данных занята другой программой. Даты будут записаны "
                                             "при следующем запуске программы.")});
        EXPECT_EQ(dialogs.last().icon, BoxIcon::Warning);
    }
    dialogs.shown.clear();
    ShellSession session = start();
    ASSERT_NE(session.form, nullptr);
    // Without the lock, the second start writes the date and shows nothing.
    EXPECT_EQ(session.dm->userQuery().dateAt(0, "PROBE"), QDate(2024, 6, 15));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RunningModules, AModuleThatFailsStillGivesTheWindowBack)
{
    listProbe(SHELL_PROBE);
    // The probe throws. The window must still come back, and exactly one box, marked unforeseen,
    // reports the failure.
    qApp->setProperty("dovrel.probe.throw", true);
    auto dm = openWithDatabase();
    add(*dm, "Андреев", 30);
    auto form = openMainWindow(*dm);
    child<QMenu>(form.get(), "Testing_Menu")->actions().value(0)->trigger();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().unforeseen);
}

TEST_F(RunningModules, ALibraryWithoutExportToExcelSaysSo)
{
    // This library offers the module but no export function, so the export item gives the warning
    // below.
    listProbe(SHELL_PROBE_SHOW_ONLY);
    auto dm = openWithDatabase();
    add(*dm, "Андреев", 30);
    auto form = openMainWindow(*dm);
    child<QMenu>(form.get(), "ExportExcel_Menu")->actions().value(0)->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка!"));
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Warning);
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Функция экспорта в Excel не найдена! Возможно у Вас старая версия программы."));

    // The full probe exports the open database without a word.
    listProbe(SHELL_PROBE);
    dialogs.shown.clear();
    // A fresh data module and window read the rewritten module list, which now names the full
    // probe.
    auto dm2 = openDataModule();
    dm2->openDatabase(dm->CurrentDbId);
    auto form2 = openMainWindow(*dm2);
    child<QMenu>(form2.get(), "ExportExcel_Menu")->actions().value(0)->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
    // The export is handed the name of the open database.
    EXPECT_TRUE(record().contains("ExportDbName=Клиника"));
}

TEST_F(MainWindow, SearchFindsFromTheTopAndF3GoesOnWithoutWrapping)
{
    auto dm = openWithDatabase();
    add(*dm, "Андреев", 30);
    const qint64 first = add(*dm, "Иванов Пётр", 30);
    const qint64 second = add(*dm, "иванова Анна", 25, "Ж");
    add(*dm, "Яковлев", 40);
    auto form = openMainWindow(*dm);
    // The last row is current, yet the search starts from the top.
    form->grid()->setCurrentRow(3);

    whenModal<TSource_Form>([](TSource_Form& search) {
        EXPECT_EQ(child<QComboBox>(&search, "SourceField_ComboBox")->currentIndex(), 0);
        EXPECT_TRUE(child<QLineEdit>(&search, "Source_Edit")->text().isEmpty());
        // The search ignores letter case and matches part of the name, so "ива" finds both Иванов
        // Пётр and иванова Анна, in list order.
        typeText(child<QLineEdit>(&search, "Source_Edit"), QStringLiteral("ива"));
        clickChild(&search, "OK_Button");
    });
    action(*form, "SeekTest")->trigger();
    EXPECT_EQ(form->grid()->currentId(), first);
    EXPECT_TRUE(action(*form, "SearchNext")->isEnabled());

    action(*form, "SearchNext")->trigger();
    EXPECT_EQ(form->grid()->currentId(), second);
    // Search next does not wrap to the top. After the last match it stays on that row and reports
    // that nothing was found.
    action(*form, "SearchNext")->trigger();
    EXPECT_EQ(form->grid()->currentId(), second);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Тестируемый по заданному критерию не найден!")});
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Information);

    // A search that finds nothing forgets the search; the dialog then opens empty.
    whenModal<TSource_Form>([](TSource_Form& search) {
        EXPECT_EQ(child<QLineEdit>(&search, "Source_Edit")->text(), QStringLiteral("ива"));
        child<QLineEdit>(&search, "Source_Edit")->setText(QStringLiteral("Сидоров"));
        clickChild(&search, "OK_Button");
    });
    action(*form, "SeekTest")->trigger();
    // A search that finds nothing leaves the current row where it was and turns Search next off.
    EXPECT_EQ(form->grid()->currentId(), second);
    EXPECT_FALSE(action(*form, "SearchNext")->isEnabled());
    whenModal<TSource_Form>([](TSource_Form& search) {
        EXPECT_TRUE(child<QLineEdit>(&search, "Source_Edit")->text().isEmpty());
        clickChild(&search, "Cancel_Button");
    });
    action(*form, "SeekTest")->trigger();
}

TEST_F(MainWindow, PasteWaitsForTheFirstCopyAndAddsTheRowsToTheOpenDatabase)
{
    auto dm = openWithDatabase();
    add(*dm, "Андреев", 30);
    add(*dm, "Борисов", 35);
    auto form = openMainWindow(*dm);
    // Paste is off until something has been copied.
    EXPECT_FALSE(action(*form, "PasteTest")->isEnabled());
    form->grid()->selectAll();
    // The shortcut reaches the command with the focus in the grid (the grid does not keep Ctrl+C for itself).
    QApplication::setActiveWindow(form.get());
    form->grid()->setFocus();
    QTest::keyClick(form->grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(action(*form, "PasteTest")->isEnabled());

    // Adding a database makes it current. showList then shows its list in the grid, which is
    // empty.
    const int other = dm->addDatabase(QStringLiteral("Архив"), {});
    ASSERT_EQ(dm->CurrentDbId, other);
    form->showList();
    EXPECT_TRUE(names(*dm).isEmpty());
    QTest::keyClick(form->grid(), Qt::Key_V, Qt::ControlModifier);
    // Paste adds the copied rows as new examinees of the open database and stays enabled for
    // further pastes.
    EXPECT_EQ(names(*dm), (QStringList{"Андреев", "Борисов"}));
    EXPECT_TRUE(action(*form, "PasteTest")->isEnabled());
}

} // namespace
} // namespace dovrel::test
