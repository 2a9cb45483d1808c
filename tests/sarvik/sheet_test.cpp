// The answer-sheet and raw-score windows, built offscreen and typed into as an operator would.
#include "Blank_Frm.h"
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "SarvikTestSupport.h"
#include "ShellFixture.h"
#include "Scale_Frm.h"
#include "Testing_Frm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace sarvik;
using dovrel::BoxAnswer;
using dovrel::ScriptedDialogs;

namespace {

// Expected warning texts: the answer sheet and the raw-score window each refuse OK with their own
// text when a field is left empty.
const QString kSheetIncomplete = QStringLiteral("Не заполнены все ответы. Необходимо заполнить все поля.");
const QString kScoresIncomplete = QStringLiteral("Необходимо заполнить все поля.");

// One module call on a fresh shipped folder, for examinee 21. Members are built in declaration
// order and the data module is made in the constructor body, so it exists only after the folder
// and the scripted boxes. Declared last, it is also destroyed first.
struct Call {
    // The sex defaults to "М".
    explicit Call(const char* sex = "М")
    {
        data = std::make_unique<TSarvik_Data>();
        test::Examinee e;
        e.id = 21;
        e.sex = sex;
        data->setExaminee(e.params());
    }
    test::ShippedFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSarvik_Data> data;
};

QTableWidget* grid(QWidget* form, const char* name)
{
    // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's fatal assertions work only in
    // functions returning void; a missing grid still comes back as null to the caller.
    auto* g = form->findChild<QTableWidget*>(QLatin1String(name));
    EXPECT_TRUE(g) << name;
    return g;
}

QString cell(QTableWidget* g, int row, int column)
{
    return g->item(row, column)->text();
}

std::pair<int, int> cursor(QTableWidget* g)
{
    return {g->currentRow(), g->currentColumn()};
}

// An answer string as an operator would type it from paper: "1" for true, "2" for false.
QString keysFor(const QString& answers)
{
    // '+' becomes '1' and '-' becomes '2', and any other character passes through unchanged; for
    // example, "+-+" gives "121".
    QString keys = answers;
    keys.replace(QLatin1Char('+'), QLatin1Char('1')).replace(QLatin1Char('-'), QLatin1Char('2'));
    return keys;
}

QString someAnswers(int n)
{
    QString a;
    for (int i = 0; i < n; ++i)
        a += (i * 7) % 5 < 2 ? QLatin1Char('-') : QLatin1Char('+');
    return a;
}

} // namespace

TEST(SarvikAnswerSheetWindow, FixedTextsAndLayoutOfThePaperSheet)
{
    Call call;
    TBlank_Form form(*call.data);
    dovrel::test::shoot(form, QStringLiteral("sarvik_blank.png"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ввод данных с бланка"));
    QTableWidget* g = grid(&form, "Data_Grid");
    // Row 0 and column 0 are headers, which leaves 19 × 30 = 570 answer cells for the 566 items,
    // four of them unused.
    ASSERT_EQ(g->rowCount(), 20);
    ASSERT_EQ(g->columnCount(), 31);
    // Each column header shows the last digit of the column number: 1 over column 1, 0 over
    // columns 10 and 30.
    EXPECT_EQ(cell(g, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(g, 0, 10), QStringLiteral("0"));
    EXPECT_EQ(cell(g, 0, 30), QStringLiteral("0"));
    // Each row header is the number of items before that row, (r - 1) × 30: 0 for row 1 and 18 ×
    // 30 = 540 for row 19.
    EXPECT_EQ(cell(g, 1, 0), QStringLiteral("0"));
    EXPECT_EQ(cell(g, 19, 0), QStringLiteral("540"));
    EXPECT_EQ(g->columnWidth(0), 30);
    EXPECT_EQ(g->columnWidth(1), 19);
    EXPECT_EQ(g->rowHeight(5), 20);
    // Entry starts at the first answer cell.
    EXPECT_EQ(cursor(g), std::make_pair(1, 1));
    EXPECT_EQ(g->item(0, 5)->flags(), Qt::NoItemFlags) << "fixed cells never become current";
}

TEST(SarvikAnswerSheetWindow, KeysGoThroughTheOneHandler)
{
    Call call;
    TBlank_Form form(*call.data);
    form.show();
    QTableWidget* g = grid(&form, "Data_Grid");
    // '+', '1' and '=' each enter '+', while '-' and '2' each enter '-'. Every entry moves the
    // cursor one cell right, so five keys end at column 6.
    QTest::keyClicks(g, QStringLiteral("+1=-2"));
    EXPECT_EQ(cell(g, 1, 1) + cell(g, 1, 2) + cell(g, 1, 3) + cell(g, 1, 4) + cell(g, 1, 5), QStringLiteral("+++--"));
    EXPECT_EQ(cursor(g), std::make_pair(1, 6));

    g->setCurrentCell(1, 2);
    QTest::keyClick(g, 'x');
    EXPECT_EQ(cell(g, 1, 2), QString()) << "any other key erases";
    EXPECT_EQ(cursor(g), std::make_pair(1, 2)) << "and the cursor stays";
    g->setCurrentCell(1, 3);
    // Backspace and space erase as well, like the 'x' above.
    QTest::keyClick(g, Qt::Key_Backspace);
    EXPECT_EQ(cell(g, 1, 3), QString());
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(cell(g, 1, 3), QString());

    g->setCurrentCell(4, 30);
    // Column 30 is the last of the row, so the cell after it is column 1 of the following row.
    QTest::keyClick(g, '2');
    EXPECT_EQ(cell(g, 4, 30), QStringLiteral("-"));
    EXPECT_EQ(cursor(g), std::make_pair(5, 1)) << "wraps to the next row";
}

TEST(SarvikAnswerSheetWindow, DeadCellsAndTheBeepAtTheLastCell)
{
    Call call;
    TBlank_Form form(*call.data);
    form.show();
    QTableWidget* g = grid(&form, "Data_Grid");
    QSignalSpy beeps(&form, &TBlank_Form::beeped);
    // Cell (19, 26) holds item 18 × 30 + 26 = 566, the last one; columns 27 to 30 of row 19 are
    // the four unused cells.
    g->setCurrentCell(19, 26);
    // The first '1' fills the last item. The other three land on the dead columns 27 to 29, which
    // stay empty while the cursor passes on.
    QTest::keyClicks(g, QStringLiteral("1111"));
    EXPECT_EQ(cell(g, 19, 26), QStringLiteral("+"));
    for (int c = 27; c <= 29; ++c)
        EXPECT_EQ(cell(g, 19, c), QString()) << "column " << c << " takes no input";
    EXPECT_EQ(cursor(g), std::make_pair(19, 30)) << "the cursor still moves through them";
    EXPECT_EQ(beeps.count(), 0);
    // A key on (19, 30) beeps instead of moving, because there is no cell after it.
    QTest::keyClick(g, '1');
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(cursor(g), std::make_pair(19, 30));
    EXPECT_EQ(cell(g, 19, 30), QString());

    g->setCurrentCell(19, 28);
    EXPECT_EQ(cursor(g), std::make_pair(19, 28)) << "a dead cell can still be selected";

    // The dead cells look it: grey, where a live cell has the sheet's colour.
    g->setCurrentCell(1, 1);
    const QImage drawn = g->viewport()->grab().toImage();
    const auto colourAt = [&](int row, int column) {
        return drawn.pixelColor(g->visualRect(g->model()->index(row, column)).center() + QPoint(0, 4));
    };
    for (int c = 27; c <= 30; ++c)
        EXPECT_EQ(colourAt(19, c), QColor(192, 192, 192)) << "column " << c;
    EXPECT_EQ(colourAt(19, 25), QColor(233, 251, 254));
}

TEST(SarvikAnswerSheetWindow, StoresOnlyWhenEveryItemIsFilledAndScoresLikeTheScreen)
{
    Call call;
    const QString answers = someAnswers(566);
    {
        TBlank_Form form(*call.data);
        form.show();
        QTableWidget* g = grid(&form, "Data_Grid");
        // 565 of the 566 answers are typed, leaving the last item empty.
        QTest::keyClicks(g, keysFor(answers.left(565)));
        form.findChild<QPushButton*>(QStringLiteral("OK_But"))->click();
        EXPECT_EQ(call.dialogs.texts(), QStringList{kSheetIncomplete});
        EXPECT_EQ(call.dialogs.last().title, QStringLiteral("Предупреждение"));
        EXPECT_EQ(call.dialogs.last().icon, dovrel::BoxIcon::Warning);
        // The warning belongs to the sheet window, which stays open while nothing is stored.
        EXPECT_EQ(call.dialogs.owners.back().window, &form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(call.data->findUser(21));

        // The 566th answer goes into (19, 26), and the cursor then moves on to (19, 27).
        QTest::keyClicks(g, keysFor(answers.mid(565)));
        EXPECT_EQ(cursor(g), std::make_pair(19, 27)) << "only the four dead cells remain";
        form.findChild<QPushButton*>(QStringLiteral("OK_But"))->click();
        EXPECT_FALSE(form.isVisible());
    }
    const auto row = call.data->findUser(21);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer, answers);
    // notEnd is true for a complete sheet, just as for a finished administration on screen.
    EXPECT_TRUE(row->notEnd);
    EXPECT_TRUE(call.data->ResultStored);
    EXPECT_EQ(call.data->ExamineeTested, QLatin1Char('Y'));

    // The same answers given on screen by another examinee of the same sex give the same scores.
    TSarvik_Data other;
    test::Examinee e;
    e.id = 22;
    other.setExaminee(e.params());
    {
        TTesting_Form testing(other);
        testing.show();
        QTest::keyClicks(&testing, keysFor(answers));
    }
    EXPECT_EQ(other.findUser(22)->raw, row->raw);
}

TEST(SarvikAnswerSheetWindow, StoredSheetReopensAndStoresUnchangedWithTheSameScores)
{
    Call call("Ж");
    const QString answers = someAnswers(566);
    // Stores the answers together with their raw scores, which are kept below as the expected
    // count.
    ScoreAndStoreAnswers(*call.data, 21, answers);
    const Scores counted = call.data->findUser(21)->raw;
    call.data->storeCountedScores(21, Scores{}); // a stale count that storing the sheet must replace

    TBlank_Form form(*call.data);
    QTableWidget* g = grid(&form, "Data_Grid");
    // The stored string fills the grid from (1, 1) to (19, 26), the first and the 566th item.
    EXPECT_EQ(cell(g, 1, 1), QString(answers[0]));
    EXPECT_EQ(cell(g, 19, 26), QString(answers[565]));
    // OK works on the form without showing it. With every cell filled no warning appears, and
    // storing counts the scores again, replacing the stale empty count.
    form.findChild<QPushButton*>(QStringLiteral("OK_But"))->click();
    EXPECT_TRUE(call.dialogs.shown.empty());
    EXPECT_EQ(call.data->findUser(21)->raw, counted);
    EXPECT_EQ(call.data->findUser(21)->answer, answers);
}

TEST(SarvikAnswerSheetWindow, InterruptedAnswersShowAndCancelStoresNothing)
{
    Call call;
    // false stores the three answers as an interrupted administration.
    call.data->storeAnswers(21, QStringLiteral("+-+"), false);
    TBlank_Form form(*call.data);
    QTableWidget* g = grid(&form, "Data_Grid");
    EXPECT_EQ(cell(g, 1, 1) + cell(g, 1, 2) + cell(g, 1, 3) + cell(g, 1, 4), QStringLiteral("+-+"));
    form.show();
    // Four '-' keys are typed into the grid and then discarded by Cancel.
    QTest::keyClicks(g, QStringLiteral("2222"));
    form.findChild<QPushButton*>(QStringLiteral("Cancel_But"))->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(call.data->findUser(21)->answer, QStringLiteral("+-+"));
    EXPECT_FALSE(call.data->ResultStored);
}

namespace {
QLineEdit* editorAt(QTableWidget* g, int column)
{
    g->setCurrentCell(1, column);
    // The editor of the cell left is hidden at once and deleted later: the visible one is the current cell's.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : g->findChildren<QLineEdit*>(QStringLiteral("Score_Editor")))
        if (e->isVisible())
            editor = e;
    EXPECT_TRUE(editor) << "no editor on column " << column;
    return editor;
}

void typeScores(QTableWidget* g, const QStringList& values)
{
    // Column j of row 1 receives values[j]; columns past the end of the list are left as they are.
    for (int j = 0; j < values.size(); ++j)
        if (QLineEdit* e = editorAt(g, j)) {
            // Select all and Backspace clear whatever the editor held before the new digits are
            // typed.
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, values[j]);
        }
}
} // namespace

TEST(SarvikRawScoreWindow, DigitsOnlyAndTwoAtMost)
{
    Call call;
    TScale_Form form(*call.data);
    dovrel::test::shoot(form, QStringLiteral("sarvik_scale.png"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ввод сырых баллов"));
    QTableWidget* g = grid(&form, "Scale_Grid");
    // The header cells of columns 0, 7 and 12 read L, Mf and Si.
    EXPECT_EQ(cell(g, 0, 0) + cell(g, 0, 7) + cell(g, 0, 12), QStringLiteral("LMfSi"));
    EXPECT_EQ(cell(g, 1, 0), QString()) << "a new examinee starts with an empty row";
    QLineEdit* e = editorAt(g, 3);
    ASSERT_TRUE(e);
    // 'a' and '-' are dropped, so only the digits 1 and 2 remain.
    QTest::keyClicks(e, QStringLiteral("1a-2"));
    EXPECT_EQ(e->text(), QStringLiteral("12"));
    QTest::keyClick(e, '3');
    EXPECT_EQ(e->text(), QStringLiteral("12")) << "a third digit cannot be typed";
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, '7');
    EXPECT_EQ(e->text(), QStringLiteral("17"));
    e->selectAll();
    QTest::keyClick(e, '9');
    EXPECT_EQ(e->text(), QStringLiteral("9")) << "a selected value is typed over";
    // Moving to column 4 closes the editor of column 3 and commits its value to the cell.
    editorAt(g, 4);
    EXPECT_EQ(cell(g, 1, 3), QStringLiteral("9"));
}

TEST(SarvikRawScoreWindow, AnEmptyCellChangesNothing)
{
    Call call;
    {
        TScale_Form form(*call.data);
        form.show();
        QTableWidget* g = grid(&form, "Scale_Grid");
        // Twelve values fill columns 0 to 11, leaving column 12 empty.
        typeScores(g, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}); // Si left empty
        form.findChild<QPushButton*>(QStringLiteral("Ok_But"))->click();
        EXPECT_EQ(call.dialogs.texts(), QStringList{kScoresIncomplete});
        EXPECT_EQ(call.dialogs.last().icon, dovrel::BoxIcon::Warning);
        EXPECT_TRUE(form.isVisible());
    }
    EXPECT_FALSE(call.data->findUser(21)) << "no row is appended";
    EXPECT_FALSE(call.data->ResultStored);

    // A row with two interrupted answers and no raw scores; its empty score columns show 0.
    call.data->storeAnswers(21, QStringLiteral("+-"), false);
    TScale_Form form(*call.data);
    form.show();
    QTableWidget* g = grid(&form, "Scale_Grid");
    EXPECT_EQ(cell(g, 1, 5), QStringLiteral("0")) << "empty columns show 0";
    typeScores(g, {"5"});
    // Column 0 gets 5 and column 6 is cleared, and moving back to column 0 commits the cleared
    // editor.
    editorAt(g, 6)->clear();
    editorAt(g, 0);
    form.findChild<QPushButton*>(QStringLiteral("Ok_But"))->click();
    const auto row = call.data->findUser(21);
    EXPECT_EQ(row->raw, Scores{}) << "the existing row stays as it was";
    EXPECT_FALSE(row->notEnd);
}

TEST(SarvikRawScoreWindow, NewExamineeGetsARowWithoutAnswers)
{
    Call call;
    {
        TScale_Form form(*call.data);
        form.show();
        QTableWidget* g = grid(&form, "Scale_Grid");
        // All 13 columns are filled, the third with two digits.
        typeScores(g, {"1", "2", "15", "4", "5", "6", "7", "8", "9", "10", "11", "12", "99"});
        form.findChild<QPushButton*>(QStringLiteral("Ok_But"))->click();
        EXPECT_FALSE(form.isVisible());
    }
    auto row = call.data->findUser(21);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer, QString());
    // Typed scores count as a complete result even though there are no answers.
    EXPECT_TRUE(row->notEnd);
    EXPECT_EQ(row->raw, (Scores{1, 2, 15, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99}));
    EXPECT_TRUE(call.data->ResultStored);

    {
        TBlank_Form sheet(*call.data);
        QTableWidget* g = grid(&sheet, "Data_Grid");
        EXPECT_EQ(cell(g, 1, 1), QString()) << "the answer sheet opens empty";
    }
    TTesting_Form testing(*call.data);
    // FormShow is where a resume question would be asked; with an empty answer string, the
    // administration starts at item 1 with no box.
    testing.FormShow();
    EXPECT_EQ(testing.current(), 1);
    EXPECT_TRUE(call.dialogs.shown.empty()) << "no question to resume";

    TScale_Form again(*call.data);
    EXPECT_EQ(cell(grid(&again, "Scale_Grid"), 1, 12), QStringLiteral("99")) << "typed scores show again";
}

TEST(SarvikRawScoreWindow, ADamagedRowIsTypedInAfreshNotShownAsNumbers)
{
    Call call;
    // 'x' at index 2 is not an answer character, so item 3 of the stored string is damaged.
    call.data->storeAnswers(21, QStringLiteral("+-x+"), false);
    call.data->storeTypedScores(21, Scores{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    // Overwrites the K value of examinee 21's row in table user with the text 'abc', so it can no
    // longer be read as a number.
    dovrel::test::damageStoredValue(call.folder.file(QStringLiteral("DB/Sarvik/user.db")), QStringLiteral("user"),
                                    QStringLiteral("K"), QStringLiteral("ManID"), 21, QStringLiteral("'abc'"));
    {
        TBlank_Form sheet(*call.data);
        QTableWidget* g = grid(&sheet, "Data_Grid");
        EXPECT_EQ(cell(g, 1, 2), QStringLiteral("-"));
        EXPECT_EQ(cell(g, 1, 3), QString()) << "a damaged answer is not shown as one";
    }
    TScale_Form form(*call.data);
    form.show();
    QTableWidget* g = grid(&form, "Scale_Grid");
    for (int j = 0; j < ScaleCount; ++j)
        EXPECT_EQ(cell(g, 1, j), QString()) << "not 0 for the damaged K, nor the scores beside it";
    // Retyping all 13 values replaces the damaged one, and OK must store them without any warning.
    typeScores(g, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"});
    form.findChild<QPushButton*>(QStringLiteral("Ok_But"))->click();
    EXPECT_TRUE(call.dialogs.shown.empty()) << call.dialogs.texts().join(QLatin1Char(' ')).toStdString();
    const auto row = call.data->findUser(21);
    EXPECT_EQ(row->raw, (Scores{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_TRUE(row->scoreDamage.isEmpty());
    EXPECT_TRUE(ConvertToTScores(*call.data, 21, QStringLiteral("М"))) << "typed scores give results again";
    EXPECT_TRUE(row->answerDamage.contains(QStringLiteral("утверждения 3"))) << "the answers stay as stored";
}
