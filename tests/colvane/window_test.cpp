// The module's windows, built offscreen and driven by the names of their controls.

#include "Blank_Frm.h"
#include "Calc_Unit.h"
#include "ColvaneFixture.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Gui.h"
#include "Help_Frm.h"
#include "Main_Frm.h"
#include "ReportButtons.h"
#include "Result_Frm.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dovrel;
using namespace dovrel::colvane;
using namespace dovrel::colvane::test;

namespace {

// A module folder with an open data module for one examinee.
struct Session {
    // The folder member is declared before data, so the folder exists before the data module opens
    // and is destroyed after the data module is gone. The tests look up id 7 after a default
    // Session, so the default Examinee stands for id 7.
    explicit Session(ModuleFolder::Content content = ModuleFolder::ShippedContent,
                     const Examinee& examinee = Examinee())
        : folder(content)
    {
        data = std::make_unique<TColvane_Data>();
        // The examinee's parameters are passed in the same form the library export receives them.
        data->setExaminee(examinee.params());
    }
    ModuleFolder folder;
    std::unique_ptr<TColvane_Data> data;
};

using dovrel::test::child;

QString cellText(QTableView* grid, int row, int column)
{
    // Returns the cell's display text, which is the same text the user sees on screen.
    return grid->model()->index(row, column).data().toString();
}

QStringList rowTexts(QTableView* grid, int row)
{
    QStringList out;
    // Starts at column 1 because column 0 holds the row title. A ranking row of the entry grid
    // gives 8 texts.
    for (int c = 1; c < grid->model()->columnCount(); ++c)
        out << cellText(grid, row, c);
    return out;
}

// Shows a window and makes it the active one, as a user's click would.
void activate(QWidget& window)
{
    // The ASSERT below only leaves this helper, but a gtest failure is still recorded for the
    // test.
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Types a text one key per character into the widget that has the focus, then a key that moves on.
void typeInto(const QString& text, Qt::Key moveOn)
{
    // Each key goes to whatever widget has the focus at that moment, which can change to a cell
    // editor once typing starts. toLatin1 is only correct here because the texts typed are digits.
    for (QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, c.toLatin1());
    }
    // The key that moves on is sent to the widget focused after the last character, normally the
    // open cell editor.
    QTest::keyClick(QApplication::focusWidget(), moveOn);
}

QLineEdit* openEditor(QTableView* grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    grid->edit(index);
    // Returns null when no line editor opened at that cell. Callers assert against this before
    // using the result.
    return qobject_cast<QLineEdit*>(grid->indexWidget(index));
}

} // namespace

TEST(ColvaneBlankForm, TwoRowsTypedByKeyboardAreStoredOnEnter)
{
    Session s;
    TBlank_Form form(*s.data);
    activate(form);
    // Saves a picture of the window as it looks before any typing.
    dovrel::test::shoot(form, QStringLiteral("colvane_blank.png"));
    // The cursor starts in the first cell; Tab and Enter both move on, across the end of the first row too.
    for (QChar c : QStringLiteral("34251607"))
        typeInto(QString(c), Qt::Key_Tab);
    // The second row is typed with Enter, which moves to the next cell just as Tab did in the
    // first row.
    for (QChar c : QStringLiteral("70615243"))
        typeInto(QString(c), Qt::Key_Return);
    // Past the last cell Enter reaches the default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // Enter past the last cell reaches the default button, which accepts the window and stores the
    // rows.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const auto stored = s.data->findUser(7);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, QStringLiteral("3/4/2/5/1/6/0/7"));
    EXPECT_EQ(stored->second, QStringLiteral("7/0/6/1/5/2/4/3"));
}

TEST(ColvaneBlankForm, CellCheckRefusesAndKeepsThePreviousValue)
{
    // One case per typed text: the message box it should raise, or nullptr, and the cell's text
    // afterwards.
    const struct {
        const char* typed;
        const char* box; // nullptr: accepted
        const char* after;
    } cases[] = {
        {"", "Не заполнено поле. Повторите ввод!", "5"},
        {"8", "Неверное значение поля. Повторите ввод!", "5"},
        {"-1", "Неверное значение поля. Повторите ввод!", "5"},
        {"x", "Неверное значение поля. Повторите ввод!", "5"},
        {"1.5", "Неверное значение поля. Повторите ввод!", "5"},
        {"5", nullptr, "5"},
        {"0", nullptr, "0"},
        {" 7 ", nullptr, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Session s;
        // The stored second row "3/4/2/5/1/6/0/7" puts 5 in row 1, column 4, the cell every case
        // edits.
        s.folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
        TBlank_Form form(*s.data);
        activate(form);
        auto* grid = child<QTableView>(form, "DBGridEh1");
        ScriptedDialogs dialogs;
        // The box collector exists before the edit, so any box raised while leaving the cell is
        // captured.
        QLineEdit* editor = openEditor(grid, 1, 4); // holds 5
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Tab);
        // A refused value raises one warning, keeps the cursor in the same cell and reopens its
        // editor showing the previous 5.
        if (c.box) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.box));
            EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка ввода данных"));
            EXPECT_EQ(dialogs.last().icon, BoxIcon::Warning);
            // The examiner types again in the same cell, which shows its previous value.
            EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 4));
            auto* again = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->text(), QStringLiteral("5"));
        } else {
            // An accepted value raises no box and moves the cursor one cell to the right.
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 5));
        }
        // " 7 " ends up stored as "7", so surrounding spaces are dropped before the check.
        EXPECT_EQ(cellText(grid, 1, 4), QString::fromUtf8(c.after));
    }
}

TEST(ColvaneBlankForm, PassingOverEmptyCellsAsksNothing)
{
    Session s;
    TBlank_Form form(*s.data);
    activate(form);
    ScriptedDialogs dialogs;
    // Ten Tabs over an empty grid open no editors with input in them, so no empty-field warning
    // appears.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(ColvaneBlankForm, IncompleteOrRepeatedRowsAreRefusedAtOk)
{
    // Cases in order: 6 twice in the second row, a missing last cell in the second row, and 3
    // twice in the first row.
    const char* cases[][2] = {{"34251607", "34251606"}, {"34251607", "3425160_"}, {"33251607", "34251607"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " " + c[1]);
        Session s;
        TBlank_Form form(*s.data);
        activate(form);
        auto* grid = child<QTableView>(form, "DBGridEh1");
        // An underscore leaves its cell unset, which gives the incomplete-row case.
        for (int r = 0; r < 2; ++r)
            for (int p = 0; p < 8; ++p)
                if (c[r][p] != '_')
                    grid->model()->setData(grid->model()->index(r, p + 1), c[r][p] - '0');
        ScriptedDialogs dialogs;
        // Every case is refused with the same single message, the window stays open and nothing is
        // stored.
        child<QPushButton>(form, "Ok_But")->click();
        ASSERT_EQ(dialogs.texts(), QStringList{QStringLiteral("Неверное заполнение. Повторите ввод!")});
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка ввода данных"));
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(s.data->findUser(7));
    }
}

TEST(ColvaneBlankForm, ValueStillInTheEditorCountsAtOk)
{
    Session s;
    TBlank_Form form(*s.data);
    activate(form);
    auto* grid = child<QTableView>(form, "DBGridEh1");
    for (int r = 0; r < 2; ++r)
        for (int p = 0; p < 8; ++p)
            grid->model()->setData(grid->model()->index(r, p + 1), row("34251607")[p]);
    // The last cell is changed in its editor and OK is pressed without leaving the cell.
    grid->model()->setData(grid->model()->index(1, 8), QVariant());
    QLineEdit* editor = openEditor(grid, 1, 8);
    ASSERT_NE(editor, nullptr);
    // OK is pressed while this text is still in the open editor and has not been committed.
    editor->setText(QStringLiteral("7"));
    ScriptedDialogs dialogs;
    child<QPushButton>(form, "Ok_But")->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The editor's 7 was counted, so the second row is stored complete as "3/4/2/5/1/6/0/7".
    EXPECT_EQ(s.data->findUser(7)->second, QStringLiteral("3/4/2/5/1/6/0/7"));
}

TEST(ColvaneBlankForm, StoredRowsAreShownAndOverwrittenAsAPair)
{
    Session s;
    s.folder.storeRaw(7, QStringLiteral("2/4/3/1/5/6/0/7"), QStringLiteral("7/0/6/1/5/2/4/3"));
    TBlank_Form form(*s.data);
    activate(form);
    auto* grid = child<QTableView>(form, "DBGridEh1");
    EXPECT_EQ(cellText(grid, 0, 0), QStringLiteral("1-ый цветовой ряд"));
    EXPECT_EQ(cellText(grid, 1, 0), QStringLiteral("2-ой цветовой ряд"));
    // Stored rows are shown one digit per cell, without the slashes.
    EXPECT_EQ(rowTexts(grid, 0).join(QString()), QStringLiteral("24315607"));
    EXPECT_EQ(rowTexts(grid, 1).join(QString()), QStringLiteral("70615243"));
    // One cell swapped with its neighbour in the first row, then OK: both texts are written again.
    grid->model()->setData(grid->model()->index(0, 1), 4);
    grid->model()->setData(grid->model()->index(0, 2), 2);
    child<QPushButton>(form, "Ok_But")->click();
    const auto stored = s.data->findUser(7);
    EXPECT_EQ(stored->first, QStringLiteral("4/2/3/1/5/6/0/7"));
    // The unchanged second row is written again along with the first.
    EXPECT_EQ(stored->second, QStringLiteral("7/0/6/1/5/2/4/3"));
}

TEST(ColvaneBlankForm, ARowPairWithAnEmptyRowOpensEmpty)
{
    // Either row missing is enough for both grid rows to open empty.
    for (auto [first, second] : {std::pair{"2/4/3/1/5/6/0/7", ""}, std::pair{"", "2/4/3/1/5/6/0/7"}}) {
        Session s;
        s.folder.storeRaw(7, QString::fromUtf8(first), QString::fromUtf8(second));
        TBlank_Form form(*s.data);
        auto* grid = child<QTableView>(form, "DBGridEh1");
        EXPECT_EQ(rowTexts(grid, 0).join(QString()), QString()) << first;
        EXPECT_EQ(rowTexts(grid, 1).join(QString()), QString()) << first;
    }
}

TEST(ColvaneBlankForm, ADamagedStoredRowIsReportedAndTheGridStartsEmpty)
{
    Session s;
    // The 9 in the second row makes the stored pair damaged.
    s.folder.storeRaw(7, QStringLiteral("2/4/3/1/5/6/0/7"), QStringLiteral("2/4/3/1/5/6/9/7"));
    ScriptedDialogs dialogs;
    TBlank_Form form(*s.data);
    // The constructor shows no box. The report waits for FormShow, once the window is visible.
    EXPECT_TRUE(dialogs.shown.empty()) << "told once the window is on screen";
    form.show();
    form.FormShow();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("2/4/3/1/5/6/9/7")));
    EXPECT_TRUE(dialogs.last().unforeseen);
    // The box is owned by the entry window, which is visible at that moment.
    EXPECT_EQ(dialogs.owners.back().window, &form);
    EXPECT_TRUE(dialogs.owners.back().visible);
    // The damaged pair is not loaded, not even its valid first row.
    EXPECT_EQ(rowTexts(child<QTableView>(form, "DBGridEh1"), 0).join(QString()), QString());
}

TEST(ColvaneBlankForm, CancelStoresNothing)
{
    Session s;
    s.folder.storeRaw(7, QStringLiteral("2/4/3/1/5/6/0/7"), QStringLiteral("7/0/6/1/5/2/4/3"));
    TBlank_Form form(*s.data);
    activate(form);
    auto* grid = child<QTableView>(form, "DBGridEh1");
    // The same swap as in the overwrite test, but it is followed by Cancel.
    grid->model()->setData(grid->model()->index(0, 1), 4);
    grid->model()->setData(grid->model()->index(0, 2), 2);
    child<QPushButton>(form, "Cancel_But")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Cancel leaves the stored first row as it was before the swap.
    EXPECT_EQ(s.data->findUser(7)->first, QStringLiteral("2/4/3/1/5/6/0/7"));
}

TEST(ColvaneBlankForm, ExamineeBoxNamesTheSex)
{
    // "М" and "Ж" become the full words, and an empty letter leaves the label empty.
    for (auto [letter, shown] : {std::pair{"М", "Мужской"}, std::pair{"Ж", "Женский"}, std::pair{"", ""}}) {
        Session s(ModuleFolder::NoContent,
                  Examinee(7, QStringLiteral("Котов Олег"), QString::fromUtf8(letter), 8, QStringLiteral("2Б")));
        TBlank_Form form(*s.data);
        EXPECT_EQ(child<QLabel>(form, "Sex_Label")->text(), QString::fromUtf8(shown));
        EXPECT_EQ(child<QLabel>(form, "Fio_Label")->text(), QStringLiteral("Котов Олег"));
        EXPECT_EQ(child<QLabel>(form, "Age_Label")->text(), QStringLiteral("8"));
        EXPECT_EQ(child<QLabel>(form, "Group_Label")->text(), QStringLiteral("2Б"));
    }
}

TEST(ColvaneMainForm, ResultsButtonFollowsTheStoredRowButKeepsItsStateWithoutOne)
{
    // NoContent and no stored row, so the results button starts disabled.
    Session s(ModuleFolder::NoContent);
    TMainColvane_Form main(*s.data);
    auto* results = child<QPushButton>(main, "Result_But");
    EXPECT_FALSE(results->isEnabled());
    s.data->storeAnswers(7, QStringLiteral("2/4/3/1/5/6/0/7"), QStringLiteral("7/0/6/1/5/2/4/3"));
    main.RefreshData();
    EXPECT_TRUE(results->isEnabled());
    // With an empty first row, RefreshData treats the ranking as not stored and disables the
    // button.
    s.data->storeAnswers(7, QString(), QStringLiteral("7/0/6/1/5/2/4/3"));
    main.RefreshData();
    EXPECT_FALSE(results->isEnabled());
    // Another examinee without a row: the button stays as it was.
    results->setEnabled(true);
    s.data->ExamineeId = 8;
    main.RefreshData();
    EXPECT_TRUE(results->isEnabled());
}

TEST(ColvaneMainForm, F1OpensTheModulesHelpWindowAtContextOneWhichEndsWithTheWindow)
{
    Session s(ModuleFolder::NoContent);
    s.folder.copyFromDist(QStringLiteral("Colvane.html"));
    dovrel::test::DesktopUrls desktop;
    QPointer<THelp_Form> help;
    {
        TMainColvane_Form main(*s.data);
        main.show();
        QApplication::setActiveWindow(&main);
        // F1 opens the help window as a child of the main window, pointed at the module's HTML
        // file with fragment "1".
        QTest::keyClick(&main, Qt::Key_F1);
        help = main.findChild<THelp_Form*>(QStringLiteral("Help_Form"));
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->source().toLocalFile(), s.folder.file(QStringLiteral("Colvane.html")));
        EXPECT_EQ(help->source().fragment(), QStringLiteral("1"));
        // The help button reuses the open help window instead of creating a second one.
        child<QToolButton>(main, "Help_But")->click();
        EXPECT_EQ(main.findChildren<THelp_Form*>().size(), 1);
    }
    // The help window was destroyed together with the main window when the main window went out of
    // scope.
    EXPECT_TRUE(help.isNull());
    // No external browser was asked to open the help.
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST(ColvaneResultForm, NormOrderShownInTablesAndInterpretation)
{
    const QLocale before;
    // The Russian locale is set only while the form is built and restored right after, so numbers
    // like "0,00" are formatted during construction.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Session s(ModuleFolder::ShippedContent, Examinee(7, QStringLiteral("Петрова Анна"), QStringLiteral("Ж"), 34,
                                                     QStringLiteral("Отдел кадров"), QStringLiteral("5 марта 2003")));
    s.folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    TResult_Form form(*s.data);
    QLocale::setDefault(before);

    auto* input = child<QTableView>(form, "Result_DBGrid");
    ASSERT_EQ(input->model()->rowCount(), 4);
    const QStringList titles{QStringLiteral("1-ый цветовой ряд"), QStringLiteral("2-ой цветовой ряд"),
                             QStringLiteral("Группы цветов"), QStringLiteral("Ряд комп. и тревог")};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(cellText(input, r, 0), titles[r]);
    EXPECT_EQ(rowTexts(input, 0).join(QLatin1Char(' ')), QStringLiteral("3 4 2 5 1 6 0 7"));
    EXPECT_EQ(rowTexts(input, 1).join(QLatin1Char(' ')), QStringLiteral("3 4 2 5 1 6 0 7"));
    // Marks go by position: places 1 and 2 get "+", 3 and 4 "*", 5 and 6 "=", 7 and 8 "-". For
    // "3/4/2/5/1/6/0/7" that gives +3 +4 *2 *5 =1 =6 -0 -7.
    EXPECT_EQ(rowTexts(input, 2).join(QLatin1Char(' ')), QStringLiteral("+3 +4 *2 *5 =1 =6 -0 -7"));
    // This ranking puts no marks in the fourth row.
    EXPECT_EQ(rowTexts(input, 3).join(QString()), QString());

    auto* results = child<QTableView>(form, "Zakl_DBGrid");
    ASSERT_EQ(results->model()->rowCount(), 2);
    EXPECT_EQ(cellText(results, 0, 0), QStringLiteral("Суммарное отклонение от аутогенной нормы (СО)"));
    EXPECT_EQ(cellText(results, 0, 1), QStringLiteral("0,00"));
    EXPECT_EQ(cellText(results, 0, 2), QStringLiteral("1"));
    EXPECT_EQ(cellText(results, 1, 0), QStringLiteral("Вегетативный коэффициент (ВК)"));
    EXPECT_EQ(cellText(results, 1, 1), QStringLiteral("1,50"));
    EXPECT_EQ(cellText(results, 1, 2), QStringLiteral("5"));

    EXPECT_EQ(child<QLabel>(form, "Date_Label")->text(), QStringLiteral("5 марта 2003"));
    EXPECT_EQ(child<QLabel>(form, "Sex_Label")->text(), QStringLiteral("Женский"));
    EXPECT_EQ(child<QLabel>(form, "Group_Label")->text(), QStringLiteral("Отдел кадров"));

    const QString text = child<QTextEdit>(form, "Zakl_RichEdit")->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("Интерпретация"));
    EXPECT_EQ(lines.value(2), SOLevelText(1));
    EXPECT_EQ(lines.value(4), VKLevelText(5));
    for (const FunctionGroup& g : FunctionGroups())
        EXPECT_TRUE(lines.contains(g.heading)) << g.heading.toStdString();
    // Each pair label stands on its own line and is followed by a paragraph of more than 40
    // characters.
    for (const char* label : {"+3+4", "*2*5", "=1=6", "-0-7", "+3-0", "+3-7", "+4-0", "+4-7"}) {
        const int at = int(lines.indexOf(QString::fromLatin1(label)));
        ASSERT_GT(at, 0) << label;
        EXPECT_GT(lines.value(at + 1).size(), 40) << label << ": a paragraph follows";
    }
}

TEST(ColvaneResultForm, ValuesAndMarksOfAnotherRanking)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Session s(ModuleFolder::NoContent, Examinee(7, QStringLiteral("Котов"), QStringLiteral("X")));
    s.folder.storeRaw(7, QStringLiteral("0/5/3/1/4/2/6/7"), QStringLiteral("0/5/3/1/4/2/6/7"));
    // An empty content database is written, so the values and marks below come from the ranking
    // alone.
    s.folder.writeContent({});
    TResult_Form form(*s.data);
    QLocale::setDefault(before);
    auto* results = child<QTableView>(form, "Zakl_DBGrid");
    // For "0/5/3/1/4/2/6/7" the second index is 1,25, which still falls in level 5.
    EXPECT_EQ(cellText(results, 1, 1), QStringLiteral("1,25"));
    EXPECT_EQ(cellText(results, 1, 2), QStringLiteral("5"));
    // The fourth row has "!!!" at the first position and "!" at the sixth, with every other cell
    // empty.
    EXPECT_EQ(rowTexts(child<QTableView>(form, "Result_DBGrid"), 3),
              (QStringList{QStringLiteral("!!!"), {}, {}, {}, {}, QStringLiteral("!"), {}, {}}));
    // A sex letter other than "М" reads as female.
    EXPECT_EQ(child<QLabel>(form, "Sex_Label")->text(), QStringLiteral("Женский"));
}

TEST(ColvaneResultForm, PairsWithoutTextShowTheirLabelAndAnEmptyLine)
{
    Session s(ModuleFolder::NoContent);
    // Only the +3+4 pair has a text in the content database.
    s.folder.writeContent({{QStringLiteral("+"), 3, 4, QStringLiteral("Текст пары плюс.")}});
    s.folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    TResult_Form form(*s.data);
    const QStringList lines = child<QTextEdit>(form, "Zakl_RichEdit")->toPlainText().split(QLatin1Char('\n'));
    const int plus = int(lines.indexOf(QStringLiteral("+3+4")));
    ASSERT_GT(plus, 0);
    EXPECT_EQ(lines.value(plus + 1), QStringLiteral("Текст пары плюс."));
    const int stress = int(lines.indexOf(QStringLiteral("+4-7")));
    ASSERT_GT(stress, 0);
    // A pair without text keeps its label, followed by an empty line.
    EXPECT_EQ(lines.value(stress + 1), QString());
    EXPECT_EQ(stress + 2, lines.size()); // the empty line closes the text
}

TEST(ColvaneResultForm, WithoutStoredRowsOnlyTheParameterNamesAppear)
{
    Session s(ModuleFolder::NoContent);
    TResult_Form form(*s.data);
    // With no stored rows the input grid has no rows, while the results grid keeps its two
    // parameter names.
    EXPECT_EQ(child<QTableView>(form, "Result_DBGrid")->model()->rowCount(), 0);
    auto* results = child<QTableView>(form, "Zakl_DBGrid");
    ASSERT_EQ(results->model()->rowCount(), 2);
    EXPECT_EQ(cellText(results, 1, 0), QStringLiteral("Вегетативный коэффициент (ВК)"));
    EXPECT_EQ(cellText(results, 1, 1), QString());
    EXPECT_TRUE(child<QTextEdit>(form, "Zakl_RichEdit")->toPlainText().isEmpty());
    // Nothing to report.
    EXPECT_FALSE(child<QPushButton>(form, "Print_But")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(form, "Pdf_But")->isEnabled());
}

// "Печать..." shows the report on one page; "Сохранить PDF..." writes the tables and the interpretation the window
// shows for the stored ranking, in the Russian number form whatever the locale.
TEST(ColvaneResultForm, PrintsAndSavesTheReportOfWhatItShows)
{
    ScriptedDialogs dialogs;
    Session s(ModuleFolder::ShippedContent, Examinee(7, QStringLiteral("Петрова Анна"), QStringLiteral("Ж"), 34,
                                                     QStringLiteral("Отдел кадров"), QStringLiteral("5 марта 2003")));
    // The two rows differ, so the report draws on both.
    s.folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("4/3/2/5/1/0/6/7"));
    TResult_Form form(*s.data);
    form.show();
    dovrel::test::shoot(form, QStringLiteral("colvane_results.png"));

    // pressPrint is expected to report exactly one page.
    EXPECT_EQ(dovrel::test::pressPrint(form), 1);
    QTemporaryDir out;
    // A Cyrillic file name, so the PDF must be writable at such a path.
    const QString path = out.filePath(QStringLiteral("отчёт.pdf"));
    dovrel::test::pressSavePdf(form, path);
    EXPECT_TRUE(dialogs.shown.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The skip comes after the file was opened, so the PDF is still required to exist even without
    // the text tool.
    if (!dovrel::test::pdfToTextInstalled())
        GTEST_SKIP() << "pdftotext is not installed (Debian package poppler-utils)";
    const QString text = dovrel::test::pdfText(file.readAll());
    auto* input = child<QTableView>(form, "Result_DBGrid");
    // Only the first three input rows are checked, because the fourth can be empty.
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(dovrel::test::hasRow(text, QStringList{cellText(input, r, 0)} + rowTexts(input, r))) << r;
    auto* results = child<QTableView>(form, "Zakl_DBGrid");
    for (int r = 0; r < 2; ++r) {
        QString value = cellText(results, r, 1);
        // The PDF uses a comma as the decimal separator whatever the test's locale, so the
        // window's value is converted before comparing.
        value.replace(QLatin1Char('.'), QLatin1Char(','));
        const QString index = r == 0 ? QStringLiteral("(СО)") : QStringLiteral("(ВК)");
        EXPECT_TRUE(dovrel::test::hasRow(text, {index, value, cellText(results, r, 2)})) << text.toStdString();
    }
    const QString shown = child<QTextEdit>(form, "Zakl_RichEdit")->toPlainText();
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // Only the first 20 characters of each of the first three lines are compared, which avoids
    // differences from line wrapping in the PDF.
    for (const QString& line : lines.mid(0, 3))
        EXPECT_TRUE(text.contains(line.left(20))) << line.toStdString();
    // Matches pair labels such as "+3-0": a sign, a digit, a sign and a digit.
    const QRegularExpression pairLabel(QStringLiteral("^[-+*=\\\\]\\d[-+*=]\\d$"));
    int labels = 0;
    for (const QString& line : lines)
        if (pairLabel.match(line).hasMatch()) {
            ++labels;
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
        }
    // More than three labels must have been found, so the loop really compared something.
    EXPECT_GT(labels, 3);
}

TEST(ColvaneResultForm, WithoutTheContentDatabaseTheTablesStillStand)
{
    Session s(ModuleFolder::NoContent);
    s.folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    ScriptedDialogs dialogs;
    TResult_Form form(*s.data);
    form.show();
    // The missing content.db is reported once at FormShow, as an unforeseen box owned by the
    // visible window.
    form.FormShow();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("content.db"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.owners.back().window, &form);
    EXPECT_TRUE(dialogs.owners.back().visible);
    // The tables are still filled from the stored rows: four input rows, and the second index
    // still gets level 5.
    EXPECT_EQ(child<QTableView>(form, "Result_DBGrid")->model()->rowCount(), 4);
    EXPECT_EQ(cellText(child<QTableView>(form, "Zakl_DBGrid"), 1, 2), QStringLiteral("5"));
}

TEST(ColvaneResultForm, ADamagedStoredRowIsReportedAndTheWindowStillOpens)
{
    Session s(ModuleFolder::NoContent);
    // The second row has only seven places, so the stored pair is damaged.
    s.folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0"));
    ScriptedDialogs dialogs;
    TResult_Form form(*s.data);
    form.show();
    form.FormShow();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("повреждён")));
    // The damaged pair fills no input rows, while the results grid keeps its two name rows.
    EXPECT_EQ(child<QTableView>(form, "Result_DBGrid")->model()->rowCount(), 0);
    EXPECT_EQ(child<QTableView>(form, "Zakl_DBGrid")->model()->rowCount(), 2);
}
