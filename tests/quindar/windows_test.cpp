// The entry windows and the questionnaire built offscreen from the static libraries and driven by objectName.
#include "Balls_Frm.h"
#include "Blank_Frm.h"
#include "Data_Frm.h"
#include "QuindarFixture.h"
#include "Test_Frm.h"

#include "Dialogs.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace quindar;
using quindar::test::storedRow;
using quindar::test::storeUserRow;

namespace {

// The message expected for a raw score that is refused and for saving with an empty score.
const QString kWrongValue = QStringLiteral("Неверное значение поля. Повторите ввод!");

// Builds the windows directly for examinee 5, a man of 40, with no shared library or shell call
// between the test and the window code.
class QuindarWindows : public ::testing::Test {
protected:
    QuindarWindows()
    {
        // The questionnaire content database supplies the statements and keys the windows read.
        folder.copyFromDist(QStringLiteral("DB/Quindar/content.db"));
        data = std::make_unique<TQuindar_Data>();
        data->ExamineeId = 5;
        data->ExamineeSex = QStringLiteral("М");
        data->ExamineeAge = 40;
    }

    dovrel::test::TempProgramFolder folder;
    dovrel::ScriptedDialogs dialogs;
    dovrel::test::FixedClock clock{QDateTime(QDate(2024, 4, 9), QTime(10, 30))};
    std::unique_ptr<TQuindar_Data> data;
};

QString cell(QTableWidget* grid, int row, int column)
{
    return grid->item(row, column)->text();
}

// Types one character into the focused widget as the keyboard would (with its text, Cyrillic included).
void typeChar(QWidget* widget, QChar c, int key = 0)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

void clickCell(QTableWidget* grid, int row, int column)
{
    // Clicks the centre of the item's rectangle inside the grid's viewport, where the grid
    // receives mouse input.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
}

QLineEdit* editorOf(QTableWidget* grid)
{
    // The line editor the grid keeps open as the index widget of its current cell, or null when
    // there is none.
    return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
}

// Types a value into the current cell of the raw-score grid and presses Enter.
void enterValue(QTableWidget* grid, const QString& text)
{
    QLineEdit* editor = editorOf(grid);
    ASSERT_NE(editor, nullptr) << "no editor on column " << grid->currentColumn();
    // Selects the cell's old text first so the typed text replaces it instead of being added to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

TEST_F(QuindarWindows, SheetKeysFillTheCellAndMoveToTheNextItem)
{
    TBlank_Form form(*data);
    form.loadAnswers();
    form.show();
    dovrel::test::shoot(form, QStringLiteral("quindar_blank.png"));
    // Statements fill answer columns 1, 3, 5, ... 25 rows at a time; item 25 sits at (24, 1), item
    // 26 at (0, 3), and item 187 at row 186 % 25 = 11, column 2 * (186 / 25) + 1 = 15.
    QTableWidget* grid = form.Blank_Grid;
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(grid->selectedItems(), QList<QTableWidgetItem*>{grid->item(0, 1)});

    grid->setCurrentCell(24, 1); // item 25
    // An answer moves to the next item, even when that item is at the top of the next answer
    // column.
    QTest::keyClick(grid, Qt::Key_2);
    EXPECT_EQ(cell(grid, 24, 1), QStringLiteral("2"));
    EXPECT_EQ(grid->currentRow(), 0); // item 26
    EXPECT_EQ(grid->currentColumn(), 3);

    grid->setCurrentCell(11, 15); // item 187
    // After item 187 there is no next item, so the cursor stays and a second key replaces the
    // answer.
    QTest::keyClick(grid, Qt::Key_1);
    EXPECT_EQ(cell(grid, 11, 15), QStringLiteral("1"));
    EXPECT_EQ(grid->currentRow(), 11);
    EXPECT_EQ(grid->currentColumn(), 15);
    QTest::keyClick(grid, Qt::Key_3);
    EXPECT_EQ(cell(grid, 11, 15), QStringLiteral("3"));

    // Other characters change nothing and do not move.
    QTest::keyClick(grid, Qt::Key_4);
    QTest::keyClick(grid, Qt::Key_0);
    QTest::keyClick(grid, Qt::Key_A);
    typeChar(grid, QChar(0x0436)); // "ж"
    typeChar(grid, QLatin1Char(' '), Qt::Key_Space);
    EXPECT_EQ(cell(grid, 11, 15), QStringLiteral("3"));
    EXPECT_EQ(grid->currentColumn(), 15);

    // Backspace clears the answer without moving.
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(cell(grid, 11, 15), QString());
}

TEST_F(QuindarWindows, OnlyAnswerCellsCanBecomeCurrent)
{
    TBlank_Form form(*data);
    form.show();
    QTableWidget* grid = form.Blank_Grid;
    // Clicks on even columns, on (13, 15) and (12, 15), which would be items 189 and 188, and on
    // (24, 14) all leave the current cell at (3, 5).
    grid->setCurrentCell(3, 5);
    for (const auto& [row, column] :
         {std::pair{0, 0}, std::pair{3, 4}, std::pair{13, 15}, std::pair{24, 14}, std::pair{12, 15}}) {
        clickCell(grid, row, column);
        EXPECT_EQ(grid->currentRow(), 3) << row << "," << column;
        EXPECT_EQ(grid->currentColumn(), 5) << row << "," << column;
    }
    // (7, 9) is item 4 * 25 + 7 + 1 = 108, an answer cell, so the click moves the cursor there.
    clickCell(grid, 7, 9);
    EXPECT_EQ(grid->currentRow(), 7);
    EXPECT_EQ(grid->currentColumn(), 9);

    // Arrow keys never leave the answer cells.
    grid->setCurrentCell(11, 15);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentRow(), 11);
    EXPECT_EQ(grid->currentColumn(), 15);
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 1);
    // Repeated Right presses keep the cursor on odd, answer columns.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_EQ(grid->currentColumn() % 2, 1);
    }
}

TEST_F(QuindarWindows, ASheetWithTenAnswersStoresTheRestAsZeros)
{
    // The existing raw score text "raw" must survive saving the sheet.
    storeUserRow({5, QString(), QStringLiteral("raw"), 0}, true);
    TBlank_Form form(*data);
    form.loadAnswers();
    form.show();
    // Qt's key codes for the digits equal their ASCII codes, so each character can be cast to the
    // key that types it.
    for (const char c : QByteArray("1231231231"))
        QTest::keyClick(form.Blank_Grid, static_cast<Qt::Key>(c));
    // Index 1 of the combo box is form B, stored as typeForm 1.
    form.TypeForm_ComboBox->setCurrentIndex(1);
    form.Ok_But->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const auto row = storedRow(5);
    EXPECT_EQ(row->blankData, QStringLiteral("1231231231") + QString(177, QLatin1Char('0')));
    EXPECT_EQ(row->typeForm, 1);
    EXPECT_EQ(row->ballsData, QStringLiteral("raw"));
    EXPECT_TRUE(data->ResultStored);
    // A saved sheet marks the data as stored and dates it with the fixed clock.
    EXPECT_EQ(data->TestDate, QStringLiteral("9 апреля 2024"));
}

TEST_F(QuindarWindows, TheSheetShowsWhatIsStored)
{
    struct Case {
        QString stored;
        int typeForm;
        bool wrongLength;
    };
    // Full length, with a 0 at the first item and a 3 at the last one to show both ends.
    QString full(187, QLatin1Char('2'));
    full[0] = QLatin1Char('0');
    full[186] = QLatin1Char('3');
    const Case cases[] = {
        {full, 1, false},
        {QStringLiteral("31"), 0, true},       // short: the cells past its end stay empty
        {full + QStringLiteral("1"), 1, true}, // long: the first 187 are shown
        {QString(), 0, true},                  // only raw scores: an empty sheet
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        // Each case replaces the row of examinee 5, and a new form is built to read it.
        storeUserRow({5, c.stored, QStringLiteral("1-2"), c.typeForm});
        TBlank_Form form(*data);
        form.loadAnswers();
        EXPECT_EQ(dialogs.texts(), c.wrongLength ? QStringList{"Неверное количество ответов!"} : QStringList());
        if (c.wrongLength) {
            EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка!"));
            EXPECT_EQ(dialogs.last().icon, dovrel::BoxIcon::Warning);
        }
        QString shown;
        // Rebuilds the answer string from the grid, reading an empty cell as '0'.
        for (int item = 1; item <= 187; ++item) {
            const QString text = cell(form.Blank_Grid, TBlank_Form::answerRow(item), TBlank_Form::answerColumn(item));
            shown += text.isEmpty() ? QStringLiteral("0") : text;
        }
        // The stored string padded with zeros and cut to 187; for example "31" gives "31" followed
        // by 185 zeros, and a 188-digit string loses its last digit.
        EXPECT_EQ(shown, (c.stored + QString(187, QLatin1Char('0'))).left(187)) << c.stored.size();
        EXPECT_EQ(form.TypeForm_ComboBox->currentText(),
                  c.typeForm ? QStringLiteral("Форма Б") : QStringLiteral("Форма А"));
    }
}

TEST_F(QuindarWindows, ACorruptSheetIsReportedAndCanBeTypedAgain)
{
    storeUserRow({5, QStringLiteral("12x") + QString(184, QLatin1Char('1')), QString(), 0});
    TBlank_Form form(*data);
    form.loadAnswers();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().unforeseen);
    // After the report the sheet holds 187 zeros, so the answers can be typed again from nothing.
    EXPECT_EQ(form.answerString(), QString(187, QLatin1Char('0')));
}

TEST_F(QuindarWindows, CancellingTheSheetStoresNothing)
{
    // Cancel, Esc in the grid and the close box each reject the sheet after one answer has been
    // typed.
    for (auto close :
         {std::function<void(TBlank_Form&)>([](TBlank_Form& f) { f.Cancel_But->click(); }),
          std::function<void(TBlank_Form&)>([](TBlank_Form& f) { QTest::keyClick(f.Blank_Grid, Qt::Key_Escape); }),
          std::function<void(TBlank_Form&)>([](TBlank_Form& f) { f.close(); })}) {
        TBlank_Form form(*data);
        form.show();
        QTest::keyClick(form.Blank_Grid, Qt::Key_1);
        close(form);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(storedRow(5));
    EXPECT_FALSE(data->ResultStored);
}

TEST_F(QuindarWindows, EnterOnTheSheetPressesOk)
{
    TBlank_Form form(*data);
    form.show();
    QTest::keyClick(form.Blank_Grid, Qt::Key_3);
    QTest::keyClick(form.Blank_Grid, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Enter saves the single typed answer followed by 186 zeros.
    EXPECT_EQ(storedRow(5)->blankData, QStringLiteral("3") + QString(186, QLatin1Char('0')));
}

TEST_F(QuindarWindows, RawScoresAreTypedColumnByColumn)
{
    // A stored row with answers and form 1; saving raw scores must keep both.
    storeUserRow({5, QString(187, QLatin1Char('1')), QString(), 1});
    TBalls_Form form(*data);
    dovrel::test::shoot(form, QStringLiteral("quindar_balls.png"));
    form.loadRawScores();
    form.show();
    QTableWidget* grid = form.Balls_DBGrid;
    ASSERT_EQ(grid->columnCount(), 18);
    EXPECT_EQ(grid->horizontalHeaderItem(16)->text(), QStringLiteral("MD"));
    EXPECT_EQ(cell(grid, 0, 0), QString()); // raw scores from the answers are not shown here
    // Each Enter moves one column on: before value i is typed, column i - 1 is current.
    for (int i = 1; i <= 18; ++i) {
        EXPECT_EQ(grid->currentColumn(), i - 1);
        enterValue(grid, QString::number(i));
    }
    form.Ok_But->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown.empty());
    const auto row = storedRow(5);
    EXPECT_EQ(row->ballsData, QStringLiteral("1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18"));
    EXPECT_EQ(row->blankData, QString(187, QLatin1Char('1')));
    EXPECT_EQ(row->typeForm, 1);
    EXPECT_TRUE(data->ResultStored);
}

TEST_F(QuindarWindows, ARawScoreAbove26IsRefusedAndTheCellKeepsItsValue)
{
    storeUserRow({5, QString(), QStringLiteral("5-5-5-5-5-5-5-5-5-5-5-5-5-5-5-5-5-5"), 0}, true);
    TBalls_Form form(*data);
    form.loadRawScores();
    form.show();
    QTableWidget* grid = form.Balls_DBGrid;
    grid->setCurrentCell(0, 2);
    // 26 is accepted and moves the cursor on; 27 and -1 are refused with a message, and the cell
    // keeps its 5 and stays current.
    enterValue(grid, QStringLiteral("26"));
    EXPECT_EQ(cell(grid, 0, 2), QStringLiteral("26"));
    EXPECT_EQ(grid->currentColumn(), 3);
    enterValue(grid, QStringLiteral("27"));
    EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("5"));
    EXPECT_EQ(grid->currentColumn(), 3);
    enterValue(grid, QStringLiteral("-1"));
    EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("5"));
    EXPECT_EQ(dialogs.texts(), (QStringList{kWrongValue, kWrongValue}));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка ввода данных"));

    // OK with a refused value still in the editor stores nothing.
    form.Ok_But->click();
    EXPECT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка ввода данных"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(storedRow(5)->ballsData, QStringLiteral("5-5-5-5-5-5-5-5-5-5-5-5-5-5-5-5-5-5"));
}

// Only 17 of the 18 columns are filled, so saving stops at the empty one.
TEST_F(QuindarWindows, AnEmptyRawScoreStopsSaving)
{
    TBalls_Form form(*data);
    form.loadRawScores();
    form.show();
    QTableWidget* grid = form.Balls_DBGrid;
    for (int i = 0; i < 17; ++i)
        enterValue(grid, QStringLiteral("3"));
    form.Ok_But->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kWrongValue});
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка сохранения данных"));
    // The refused save moves the cursor to the empty column 17.
    EXPECT_EQ(grid->currentColumn(), 17);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(storedRow(5));

    // 0 is accepted, and the save then goes through with it as the last score.
    enterValue(grid, QStringLiteral("0"));
    form.Ok_But->click();
    ASSERT_TRUE(storedRow(5));
    EXPECT_EQ(storedRow(5)->ballsData, QStringList(17, QStringLiteral("3")).join('-') + QStringLiteral("-0"));
}

TEST_F(QuindarWindows, AnEmptyQuestionnaireRunsNoTest)
{
    // Writes content with no statements, so RunTest has nothing to ask.
    quindar::test::ContentTables t = quindar::test::plainContent();
    t.questionCount = 0;
    quindar::test::writeContent(t);
    TQuindar_Data empty;
    empty.ExamineeId = 5;
    QWidget main;
    // The error box's owner is the window passed as parent, and nothing is stored.
    RunTest(empty, 0, &main);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, dovrel::BoxIcon::Error);
    EXPECT_EQ(dialogs.owners.back().window, &main) << "told over the window the test was started from";
    EXPECT_FALSE(storedRow(5));
    EXPECT_FALSE(empty.ResultStored);
}

TEST_F(QuindarWindows, TheQuestionnaireShowsTheChosenForm)
{
    // Two statements in the test content, asked on form B (index 1); the labels carry the form
    // letter.
    quindar::test::ContentTables t = quindar::test::plainContent();
    t.questionCount = 2;
    quindar::test::writeContent(t);
    TQuindar_Data two;
    two.ExamineeId = 5;
    TTest_Form form(two, 1, two.questions(1));
    form.show();
    EXPECT_EQ(form.FormLetter, QStringLiteral("B"));
    EXPECT_EQ(form.Statement_Label->text(), QStringLiteral("Утверждение 1 (B)"));
    EXPECT_EQ(form.Ans3_Label->text(), QStringLiteral("1.3 B"));
    // Answer 2 to the first statement shows the second; answer 3 to the last one ends the
    // questionnaire, accepts the dialog and stores "23".
    form.Ans2_But->click();
    EXPECT_EQ(form.Ans1_Label->text(), QStringLiteral("2.1 B"));
    EXPECT_EQ(form.NumQuest_Label->text(), QStringLiteral("Утверждение №2 из 2"));
    form.Ans3_But->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.texts(), QStringList{"Тестирование закончено"});
    // A shorter questionnaire stores one digit per statement it has.
    EXPECT_EQ(storedRow(5)->blankData, QStringLiteral("23"));
    EXPECT_EQ(storedRow(5)->typeForm, 1);
}
