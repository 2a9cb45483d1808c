// Quindar.so called as the shell calls it: ShowWind with an examinee record, the windows driven by objectName.
#include "Data_Frm.h"
#include "Modal.h"
#include "ModuleHarness.h"
#include "QuindarFixture.h"
#include "ShellFixture.h"

#include "Dialogs.h"
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QFileDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QLibrary>
#include <QLineSeries>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace quindar::test;
using dovrel::BoxAnswer;

namespace {

// The exact text ShowWind shows when the examinee's sex is missing or the age is refused; tests
// compare message texts whole, so any change in the module's wording has to be copied here.
const QString kRefused = QStringLiteral("Не определен пол или не верный возраст!");
// Asked when a test is started for an examinee whose answers are already stored; the two adjacent
// literals join into one string, so the break between them adds no space of its own.
const QString kOverwrite = QStringLiteral("Данные тестирования уже получены. Повторное тестирование приведет к "
                                          "потере уже имеющихся данных. Продолжать?");
// Asked when the questionnaire window is closed before its last statement is answered.
const QString kAbandon = QStringLiteral("Тестирование еще не завершено. Прервать тестирование?");
const QString kFinished = QStringLiteral("Тестирование закончено");

// Reads the questionnaire's progress label, which the tests use to follow the current statement
// number after each key or click.
QString counter(QWidget* test)
{
    return child<QLabel>(test, "NumQuest_Label")->text();
}

// Every test gets its own temporary program folder, recorded message boxes with queued answers, a
// fixed clock, a script of window steps and a harness around the shared library, so no state
// carries over from one test to the next.
class QuindarModule : public ::testing::Test {
protected:
    // Puts the module library into the temporary program folder before any test step runs.
    void SetUp() override { copyModule(folder); }

    // Main window -> Test_But -> instruction (Enter) -> form choice -> the questionnaire.
    void startTest(int form)
    {
        // Registers three steps in the order the windows appear. Enter on the instruction leads to
        // the form choice, where form A is preselected; form 1 switches to TypeQ_B before Enter
        // starts the questionnaire.
        script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Test_But"); })
            .on("Instr_Form",
                [](QWidget* w) {
                    EXPECT_FALSE(child<QTextBrowser>(w, "Instr_RichEdit")->toPlainText().isEmpty());
                    press(w, Qt::Key_Return);
                })
            .on("SelectType_Form", [form](QWidget* w) {
                EXPECT_TRUE(child<QRadioButton>(w, "TypeQ_A")->isChecked());
                if (form == 1)
                    child<QRadioButton>(w, "TypeQ_B")->click();
                press(w, Qt::Key_Return);
            });
    }
    // Adds a final step that leaves the main window through its exit button; the main window shows
    // again after every sub-window, so this step has to be registered after the steps it follows.
    void closeMain()
    {
        script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Exit_Button"); });
    }
    // Raw scores 3, 4, ..., 20 typed in for examinee 1 (no answers); returns them as the grid shows them.
    static QStringList storeRawScores3To20()
    {
        // Builds the 18 raw scores i + 3, so column 0 holds 3 and column 17 holds 20, and stores
        // them as "3-4-...-20" with no answer string.
        QStringList raw;
        for (int i = 0; i < 18; ++i)
            raw << QString::number(i + 3);
        storeUserRow({1, QString(), raw.join('-'), 0}, true);
        return raw;
    }
    // Reports the Result_But state recorded by the step noteResultsButton registers.
    bool resultsOffered() { return resultsOffered_; }
    void noteResultsButton()
    {
        // The step only looks at the button and closes nothing, so it must be registered first and
        // another main-window step has to follow it.
        script.on("MainQuindar_Form",
                  [this](QWidget* w) { resultsOffered_ = child<QWidget>(w, "Result_But")->isEnabled(); });
    }
    // Starts the scripted steps, makes the call the shell makes with the examinee's parameters,
    // and then checks that every registered step was used; the returned byte is 1 in the tests
    // that store a result and 0 elsewhere.
    uint8_t run(const Examinee& e = {})
    {
        script.start();
        const uint8_t result = module.showWind(e.params());
        // A step left over means a window the test expected never opened.
        EXPECT_TRUE(script.done()) << "steps left over";
        return result;
    }

    dovrel::test::TempProgramFolder folder;
    dovrel::ScriptedDialogs dialogs;
    // Anything the module dates, such as raw scores saved during the call, gets this clock's time,
    // so expected date labels do not depend on when the test runs.
    dovrel::test::FixedClock clock{QDateTime(QDate(2024, 4, 9), QTime(10, 30))};
    dovrel::test::ModalScript script;
    // Loads Quindar.so from the program path, which SetUp has filled.
    dovrel::test::ModuleHarness module{dovrel::programPath(QStringLiteral("Quindar.so"))};
    // Written by the step from noteResultsButton and read after run returns.
    bool resultsOffered_ = false;
};

} // namespace

TEST_F(QuindarModule, RefusesAMissingSexAndAgesBelowSixteen)
{
    // opens marks the one case in which the main window is expected to appear.
    struct Case {
        int age;
        bool nullSex;
        bool opens;
    };
    // Ages 15 and -1 are below sixteen, 40 with nullSex has no sex, and 16 is the lowest age that
    // is accepted.
    for (const Case c :
         {Case{15, false, false}, Case{-1, false, false}, Case{40, true, false}, Case{16, false, true}}) {
        // The recorded boxes are kept in the fixture, so they are cleared before each case.
        dialogs.shown.clear();
        Examinee e;
        e.age = c.age;
        e.nullSex = c.nullSex;
        // Only the accepted case shows a window; a closing step registered for a refused case
        // would be left over and fail run.
        if (c.opens)
            closeMain();
        // ShowWind returns 0 both for a refusal and for a main window closed without a test.
        EXPECT_EQ(run(e), 0);
        EXPECT_EQ(dialogs.texts(), c.opens ? QStringList() : QStringList{kRefused}) << c.age;
        // A refused call touches no table.
        EXPECT_EQ(dovrel::test::answersMade(QStringLiteral("Quindar")), c.opens) << c.age;
    }
}

TEST_F(QuindarModule, TheMainWindowOpensCentredAndEscClosesIt)
{
    script.on("MainQuindar_Form", [](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Опросник Кеттелла (16 PF)"));
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->parentWidget(), nullptr); // a window of its own, with its own taskbar button
        const QPoint centre = w->screen()->availableGeometry().center();
        // The window centre may differ from the screen's available centre by at most 8 pixels,
        // measured as a Manhattan distance.
        EXPECT_LE((w->geometry().center() - centre).manhattanLength(), 8);
        // A fresh folder holds no row for the examinee, so there is nothing to show results for.
        EXPECT_FALSE(child<QWidget>(w, "Result_But")->isEnabled());
        press(w, Qt::Key_Escape);
    });
    EXPECT_EQ(run(), 0);
}

TEST_F(QuindarModule, AMissingModuleFolderIsReported)
{
    // Removes the module's database folder to make opening the database fail.
    QDir(folder.file("DB/Quindar")).removeRecursively();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dialogs.texts(), QStringList{"Не могу открыть базу данных! Не существует папки \\DB\\Quindar\\!"});
    // The export call reports the same missing folder in a box of its own, which is why two boxes
    // are counted after it.
    EXPECT_EQ(module.exportToExcel(1, QStringLiteral("База")), 1);
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(QuindarModule, ATestTakenByKeyboardIsStoredAndReported)
{
    // Records the Result_But state before the test starts; startTest's steps come after it, then
    // the questionnaire, then the main window again.
    noteResultsButton();
    startTest(0);
    script.on("Test_Form", [](QWidget* w) {
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №1 из 187"));
        EXPECT_FALSE(child<QWidget>(w, "Back_But")->isEnabled());
        EXPECT_FALSE(child<QLabel>(w, "Statement_Label")->text().isEmpty());
        // Each digit key answers the current statement and moves on; the 187th answer ends the
        // questionnaire with the finished message.
        press(w, Qt::Key_2, 187);
    });
    bool offeredAfter = false;
    script.on("MainQuindar_Form", [&](QWidget* w) {
        offeredAfter = child<QWidget>(w, "Result_But")->isEnabled();
        click(w, "Exit_Button");
    });
    // 1 because answers were stored during the call.
    EXPECT_EQ(run(), 1);
    // The results button is disabled before the test and enabled after it, once a row exists.
    EXPECT_FALSE(resultsOffered());
    EXPECT_TRUE(offeredAfter);
    EXPECT_EQ(dialogs.texts(), QStringList{kFinished});
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Информация"));
    const auto row = storedRow(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->blankData, QString(187, QLatin1Char('2')));
    EXPECT_EQ(row->typeForm, 0);
}

TEST_F(QuindarModule, FormBStoresItsFormAndKeepsRawScores)
{
    // Raw scores alone, 18 sevens joined with '-', with no answers, so starting the test asks no
    // overwrite question.
    const QString raw = QStringList(18, QStringLiteral("7")).join('-');
    storeUserRow({1, QString(), raw, 0}, true);
    startTest(1);
    QString expected;
    script.on("Test_Form", [&](QWidget* w) {
        EXPECT_TRUE(child<QLabel>(w, "Statement_Label")->text().size() > 0);
        for (int i = 0; i < 187; ++i) {
            // Cycles the answers 1, 2, 3; for example i = 4 gives 2; expected gathers the same
            // digits in order.
            const int a = i % 3 + 1;
            expected += QString::number(a);
            // Qt's digit key codes are consecutive, so Key_0 + a is the key for digit a.
            press(w, Qt::Key_0 + a);
        }
    });
    closeMain();
    EXPECT_EQ(run(), 1);
    // Raw scores alone are not asked about.
    EXPECT_EQ(dialogs.texts(), QStringList{kFinished});
    const auto row = storedRow(1);
    EXPECT_EQ(row->blankData, expected);
    EXPECT_EQ(row->typeForm, 1);
    // The new answers replace the answer string but leave the stored raw scores as they were.
    EXPECT_EQ(row->ballsData, raw);
}

TEST_F(QuindarModule, EscGoesBackAndTheLastAnswersCount)
{
    startTest(0);
    script.on("Test_Form", [](QWidget* w) {
        // Esc on the first statement has nothing to go back to and leaves the counter at 1.
        press(w, Qt::Key_Escape);
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №1 из 187"));
        // Ten answers of 1 fill statements 1 to 10; five presses of Esc then go back to statement
        // 6 without clearing the answers already given.
        press(w, Qt::Key_1, 10);
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №11 из 187"));
        press(w, Qt::Key_Escape, 5);
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №6 из 187"));
        EXPECT_TRUE(child<QWidget>(w, "Back_But")->isEnabled());
        // Answering statement 6 with 3 moves to 7; two Back clicks then return to 5.
        press(w, Qt::Key_3);
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №7 из 187"));
        click(w, "Back_But");
        click(w, "Back_But");
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №5 из 187"));
        // 183 answers of 2 cover statements 5 to 187 and overwrite both the earlier 1 at statement
        // 5 and the 3 at statement 6, which leaves "1111" followed by 183 twos.
        press(w, Qt::Key_2, 187 - 4);
    });
    closeMain();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(storedRow(1)->blankData, QStringLiteral("1111") + QString(183, QLatin1Char('2')));
}

TEST_F(QuindarModule, ClosingBeforeTheEndAsksAndYesStoresNothing)
{
    // An earlier complete answer string on form 1, which the abandoned retest must leave as it
    // was.
    const QString earlier = QString(187, QLatin1Char('3'));
    storeUserRow({1, earlier, QString(), 1});
    // Queued before the steps run, because the overwrite question comes as soon as Test_But is
    // clicked.
    dialogs.answer(BoxAnswer::Yes); // overwrite
    startTest(0);
    script.on("Test_Form", [&](QWidget* w) {
        // 99 answers bring the counter to statement 100.
        press(w, Qt::Key_1, 99);
        // No to the abandon question keeps the questionnaire open at the same statement; Yes on
        // the second close abandons the test.
        dialogs.answer(BoxAnswer::No);
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(counter(w), QStringLiteral("Утверждение №100 из 187"));
        dialogs.answer(BoxAnswer::Yes);
        w->close();
    });
    closeMain();
    // 0 because the abandoned test stored nothing.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dialogs.texts(), (QStringList{kOverwrite, kAbandon, kAbandon}));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Подтверждение тестирования"));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Подтверждение окончания тестирования"));
    // Enter must not destroy answers: "Нет" is the default of both, and each box stands over its window.
    EXPECT_EQ(dialogs.shown[0].defaultAnswer, BoxAnswer::No);
    EXPECT_EQ(dialogs.shown[1].defaultAnswer, BoxAnswer::No);
    EXPECT_EQ(dialogs.owners[0].name, QStringLiteral("MainQuindar_Form"));
    EXPECT_EQ(dialogs.owners[1].name, QStringLiteral("Test_Form"));
    EXPECT_TRUE(dialogs.owners[0].visible && dialogs.owners[1].visible);
    // The earlier answer string is still the one stored.
    EXPECT_EQ(storedRow(1)->blankData, earlier);
}

TEST_F(QuindarModule, NoToTheOverwriteQuestionOpensNothing)
{
    storeUserRow({1, QString(187, QLatin1Char('1')), QString(), 0});
    // After No the main window stays open and no instruction step is registered, so any window
    // opening here would be unexpected.
    script.on("MainQuindar_Form", [&](QWidget* w) {
        dialogs.answer(BoxAnswer::No);
        click(w, "Test_But");
        EXPECT_TRUE(w->isVisible());
        click(w, "Exit_Button");
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dialogs.texts(), QStringList{kOverwrite});
    EXPECT_EQ(storedRow(1)->blankData, QString(187, QLatin1Char('1')));
}

// The instruction's close box also leads on to the form choice, and Cancel there ends the chain
// without a questionnaire.
TEST_F(QuindarModule, CancellingTheFormChoiceRunsNoTest)
{
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Test_But"); })
        .on("Instr_Form", [](QWidget* w) { w->close(); }) // the close box leads on as well
        .on("SelectType_Form", [](QWidget* w) { click(w, "Cancel_But"); });
    closeMain();
    EXPECT_EQ(run(), 0);
    // Cancelling asks nothing and stores no row.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(storedRow(1));
}

TEST_F(QuindarModule, AnUnreadableInstructionIsReportedAndTheTestGoesOn)
{
    // Deleting the instruction file makes reading it fail.
    QFile::remove(folder.file("Quindar_Instr.html"));
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Test_But"); })
        .on("Instr_Form",
            [&](QWidget* w) {
                // The read failure is reported once, as an unforeseen error, before the
                // instruction window is handed to this step, and the window then shows empty text.
                ASSERT_EQ(dialogs.shown.size(), 1u);
                EXPECT_TRUE(dialogs.last().unforeseen);
                EXPECT_TRUE(child<QTextBrowser>(w, "Instr_RichEdit")->toPlainText().isEmpty());
                // Esc on the instruction leads on like Enter, and Esc on the form choice cancels,
                // so no test runs and run returns 0.
                press(w, Qt::Key_Escape);
            })
        .on("SelectType_Form", [](QWidget* w) { press(w, Qt::Key_Escape); });
    closeMain();
    EXPECT_EQ(run(), 0);
}

TEST_F(QuindarModule, TheResultsWindowShowsScoresAndTheProfile)
{
    // Stores raw scores only, so the results window is built from the scores typed in rather than
    // from answers.
    storeRawScores3To20();
    Examinee e;
    // The examinee's test date is passed in the call's parameters and shown unchanged on
    // Date_Label.
    e.testDate = "5 марта 2003";
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); }).on("Result_Form", [](QWidget* w) {
        EXPECT_EQ(child<QTabWidget>(w, "Res_PageControl")->currentWidget()->objectName(), QStringLiteral("Table_Tab"));
        EXPECT_EQ(child<QLabel>(w, "FIO_Label")->text(), QStringLiteral("Петрова Анна Сергеевна"));
        EXPECT_EQ(child<QLabel>(w, "Sex_Label")->text(), QStringLiteral("Женский"));
        EXPECT_EQ(child<QLabel>(w, "Age_Label")->text(), QStringLiteral("30"));
        EXPECT_EQ(child<QLabel>(w, "Group_Label")->text(), QStringLiteral("Группа 1"));
        EXPECT_EQ(child<QLabel>(w, "Date_Label")->text(), QStringLiteral("5 марта 2003"));
        auto* balls = child<QTableWidget>(w, "Balls_Grid");
        // 18 raw-score columns; the last one is headed FB.
        ASSERT_EQ(balls->columnCount(), 18);
        EXPECT_EQ(balls->horizontalHeaderItem(17)->text(), QStringLiteral("FB"));
        // Raw scores are shown unchanged: column i holds i + 3.
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(balls->item(0, i)->text(), QString::number(i + 3));
        auto* stens = child<QTableWidget>(w, "Sten_Grid");
        auto* second = child<QTableWidget>(w, "StenSecond_Grid");
        // 16 primary stens and 4 second-order stens; the second-order values are only checked to
        // be at least 1.
        ASSERT_EQ(stens->columnCount(), 16);
        ASSERT_EQ(second->columnCount(), 4);
        EXPECT_EQ(second->horizontalHeaderItem(3)->text(), QStringLiteral("FS"));
        for (int i = 0; i < 4; ++i)
            EXPECT_GE(second->item(0, i)->text().toInt(), 1);

        // The profile: one bar per primary factor with the sten, red lines at 3.5 and 7.5.
        QChart* chart = child<QChartView>(w, "Result_Chart")->chart();
        // Finds a chart series by objectName and returns null when it is absent, so the ASSERT_NE
        // below reports a missing series instead of dereferencing null.
        auto series = [chart](const char* name) {
            for (QAbstractSeries* s : chart->series())
                if (s->objectName() == QLatin1String(name))
                    return s;
            return static_cast<QAbstractSeries*>(nullptr);
        };
        auto* bars = qobject_cast<QBarSeries*>(series("Series1"));
        ASSERT_NE(bars, nullptr);
        ASSERT_EQ(bars->barSets().size(), 1);
        QBarSet* set = bars->barSets().first();
        ASSERT_EQ(set->count(), 16);
        // Each bar equals the sten shown in the same column of Sten_Grid.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(set->at(i), stens->item(0, i)->text().toInt()) << i;
        EXPECT_EQ(set->color(), QColor(0, 255, 255));
        EXPECT_TRUE(bars->isLabelsVisible());
        // Both limit lines are red, with 16 points running from x = 0 to x = 15 at a constant
        // height of 3.5 or 7.5.
        for (const auto& [name, y] : {std::pair{"Series2", 3.5}, std::pair{"Series3", 7.5}}) {
            auto* line = qobject_cast<QLineSeries*>(series(name));
            ASSERT_NE(line, nullptr);
            ASSERT_EQ(line->count(), 16);
            EXPECT_EQ(line->at(0), QPointF(0, y));
            EXPECT_EQ(line->at(15), QPointF(15, y));
            EXPECT_EQ(line->pen().color(), QColor(Qt::red));
        }
        press(w, Qt::Key_Escape);
    });
    closeMain();
    EXPECT_EQ(run(e), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// "Печать..." shows the report in the print preview on one page; "Сохранить PDF..." writes it where the user says,
// with the examinee and the scores the window shows for the stored raw scores.
TEST_F(QuindarModule, TheResultsWindowPrintsAndSavesItsReport)
{
    // The same raw scores as in the previous test; they are later looked for as a row in the PDF
    // text.
    const QStringList raw = storeRawScores3To20();
    Examinee e;
    e.testDate = "5 марта 2003";
    QTemporaryDir out;
    // A Cyrillic file name, so the save goes to a non-ASCII path.
    const QString pdf = out.filePath(QStringLiteral("отчёт.pdf"));
    QStringList stens, second;
    int pages = 0;
    // Result_Form is listed three times because the window becomes active again after the preview
    // closes and after the file dialog closes.
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); })
        .on("Result_Form",
            [&](QWidget* w) {
                // Captures the stens the window shows so the PDF can be checked against them.
                for (int i = 0; i < 16; ++i)
                    stens << child<QTableWidget>(w, "Sten_Grid")->item(0, i)->text();
                for (int i = 0; i < 4; ++i)
                    second << child<QTableWidget>(w, "StenSecond_Grid")->item(0, i)->text();
                dovrel::test::shoot(*w, QStringLiteral("quindar_results.png"));
                click(w, "Print_But");
            })
        .on("Print_Preview",
            [&](QWidget* w) {
                auto* preview = w->findChild<QPrintPreviewWidget*>();
                EXPECT_NE(preview, nullptr);
                if (preview) {
                    // Lays out the preview before its page count is read.
                    preview->updatePreview();
                    pages = preview->pageCount();
                }
                w->close();
            })
        .on("Result_Form", [](QWidget* w) { click(w, "Pdf_But"); })
        .on("SavePdf_Dialog",
            [&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->selectFile(pdf);
                // accept is a slot, so invoking it by name saves to the selected file as the
                // dialog's save button would.
                QMetaObject::invokeMethod(dialog, "accept");
            })
        .on("Result_Form", [](QWidget* w) { press(w, Qt::Key_Escape); });
    closeMain();
    EXPECT_EQ(run(e), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(pages, 1);
    QFile file(pdf);
    // The file has to exist even where the text check below is skipped.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (!dovrel::test::pdfToTextInstalled())
        GTEST_SKIP() << "pdftotext is not installed (Debian package poppler-utils)";
    // Extracts the PDF's text with the external pdftotext tool, then looks for the examinee, the
    // date and all three rows of scores.
    const QString text = dovrel::test::pdfText(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Петрова Анна Сергеевна"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("5 марта 2003")));
    EXPECT_TRUE(dovrel::test::hasRow(text, raw)) << text.toStdString();
    EXPECT_TRUE(dovrel::test::hasRow(text, stens));
    EXPECT_TRUE(dovrel::test::hasRow(text, second));
    EXPECT_TRUE(text.contains(QStringLiteral("клинического значения")));
}

TEST_F(QuindarModule, AnAgeOutsideTheNormsGivesTwoMessagesAndNoResultsWindow)
{
    // A complete answer string, so the only thing that fails the calculation is the age.
    storeUserRow({1, QString(187, QLatin1Char('1')), QString(), 0});
    Examinee e;
    // 121 passes the call's own check of at least sixteen but is outside the norms used by the
    // calculation.
    e.age = 121;
    script.on("MainQuindar_Form", [](QWidget* w) {
        click(w, "Result_But");
        // The results window never opens and the main window stays on screen after the two
        // messages.
        EXPECT_TRUE(w->isVisible());
        click(w, "Exit_Button");
    });
    EXPECT_EQ(run(e), 0);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Не корректный возраст или пол!"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Ошибка расчета"));
    EXPECT_EQ(dialogs.shown[0].icon, dovrel::BoxIcon::Warning);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("Ошибка в расчетах! Дальнейшее продолжение невозможно!"));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Ошибка в расчетах!"));
}

TEST_F(QuindarModule, ACorruptAnswerStringIsReportedNotCrashed)
{
    // The third character is not an answer digit, and the report names statement 3 instead of
    // ending the process.
    storeUserRow({1, QStringLiteral("12x") + QString(184, QLatin1Char('1')), QString(), 0});
    script.on("MainQuindar_Form", [](QWidget* w) {
        click(w, "Result_But");
        click(w, "Exit_Button");
    });
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("утверждения 3"))) << dialogs.last().text.toStdString();
}

TEST_F(QuindarModule, APaperSheetTypedByKeyboardGivesResultsFromItsAnswers)
{
    const QString typed = QStringLiteral("3213213213");
    // Blank_But opens the paper sheet; its ten typed answers are stored when Enter is pressed, and
    // the results are then computed from them.
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Blank_But"); })
        .on("Blank_Form",
            [&](QWidget* w) {
                for (const QChar c : typed)
                    press(w, Qt::Key_0 + c.digitValue());
                press(w, Qt::Key_Return);
            })
        .on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); })
        .on("Result_Form", [&](QWidget* w) {
            // Only the ten answers score: the key points of items 1..10, added up here from the content.
            std::array<int, 18> expected{};
            // For each key row of items 1 to 10 with a factor, the answer adds 2 if it equals
            // ballTwo, 1 if it equals ballOne and 0 otherwise, added to that factor's 1-based
            // slot; for example, item 1 answered 3 with ballTwo 3 adds 2 to its factor.
            quindar::TQuindar_Data data;
            for (const quindar::KeyRow& k : data.keys()) {
                if (k.question < 1 || k.question > 10 || k.factor < 1)
                    continue;
                const int a = typed[k.question - 1].digitValue();
                expected[k.factor - 1] += a == k.ballTwo ? 2 : (a == k.ballOne ? 1 : 0);
            }
            auto* balls = child<QTableWidget>(w, "Balls_Grid");
            for (int i = 0; i < 18; ++i)
                EXPECT_EQ(balls->item(0, i)->text(), QString::number(expected[i])) << i;
            press(w, Qt::Key_Escape);
        });
    closeMain();
    EXPECT_EQ(run(), 1);
    // The 177 statements not typed are stored as '0', giving 10 + 177 = 187 digits.
    EXPECT_EQ(storedRow(1)->blankData, typed + QString(177, QLatin1Char('0')));
}

TEST_F(QuindarModule, RawScoresSavedInTheCallShowTodaysDate)
{
    Examinee e;
    e.testDate = "5 марта 2003";
    noteResultsButton();
    // Raw scores are typed into Balls_Form during the call; the results window then shows the
    // fixed clock's date, not the examinee's testDate.
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Balls_But"); })
        .on("Balls_Form",
            [](QWidget* w) {
                auto* grid = child<QTableWidget>(w, "Balls_DBGrid");
                for (int i = 0; i < 18; ++i) {
                    // The grid keeps a line editor open in its current cell, and each Enter
                    // commits the value and moves to the next column.
                    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
                    ASSERT_NE(editor, nullptr);
                    QTest::keyClicks(editor, QString::number(i + 5));
                    QTest::keyClick(editor, Qt::Key_Return);
                }
                click(w, "Ok_But");
            })
        .on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); })
        .on("Result_Form", [](QWidget* w) {
            EXPECT_EQ(child<QLabel>(w, "Date_Label")->text(), QStringLiteral("9 апреля 2024"));
            // The last column was typed as 17 + 5 = 22.
            EXPECT_EQ(child<QTableWidget>(w, "Balls_Grid")->item(0, 17)->text(), QStringLiteral("22"));
            click(w, "Close_But");
        });
    closeMain();
    // 1 because raw scores were stored during the call.
    EXPECT_EQ(run(e), 1);
    EXPECT_FALSE(resultsOffered());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Which examinees hold a result, for the shell's dating of results at start: answers or raw scores count, a row
// holding neither does not, and asking makes no database.
TEST_F(QuindarModule, StoredResultsTellsWhichExamineesHoldAnswersOrRawScores)
{
    const std::vector<int32_t> ids{1, 2, 3, 4};
    // Filled with 9 so the checks show that every entry is written.
    std::vector<uint8_t> stored(ids.size(), 9);
    // With no rows, all four are 0, the call returns 1, and no answers database is created by
    // asking.
    EXPECT_EQ(module.storedResults(ids, stored), 1);
    EXPECT_EQ(stored, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(dovrel::test::answersMade(QStringLiteral("Quindar")));

    storeUserRow({1, QString(187, QLatin1Char('1')), QString(), 0});
    // Examinee 2 has raw scores only, examinee 3 a row with neither answers nor raw scores, and
    // examinee 4 no row at all.
    storeUserRow({2, QString(), QStringLiteral("1 2 3"), 0}, true);
    storeUserRow({3, QString(), QString(), 0});
    EXPECT_EQ(module.storedResults(ids, stored), 1);
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(QuindarModule, ANestedCallIsRefused)
{
    // Starts at 0xFF so a result of 0 can only come from the nested call.
    uint8_t nested = 0xFF;
    script.on("MainQuindar_Form", [&](QWidget* w) {
        // A second load while the first call runs. Not through ModuleRunner: its unload after the call would take
        // the library from under the running call (Qt counts one load per library file), so nothing unloads here.
        QLibrary again(module.path());
        ASSERT_TRUE(again.load());
        auto showWind = reinterpret_cast<ShowWindFunction>(again.resolve("ShowWind"));
        ASSERT_NE(showWind, nullptr);
        // The nested call returns 0 while the outer call is still inside its main window.
        nested = showWind(Examinee{}.params());
        click(w, "Exit_Button");
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(nested, 0);
}

// An examinee with raw scores only has no answer string: the sheet says so over itself, once it is on screen.
TEST_F(QuindarModule, ASheetWithoutStoredAnswersSaysSoOverTheSheet)
{
    // Raw scores only, so there is no answer string for the sheet to show.
    storeUserRow({1, QString(), QStringList(18, QStringLiteral("5")).join('-'), 0});
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Blank_But"); }).on("Blank_Form", [](QWidget* w) {
        click(w, "Cancel_But");
    });
    closeMain();
    EXPECT_EQ(run(), 0);
    // The message's owner is Blank_Form, visible at that moment, so the box stands over the sheet.
    ASSERT_EQ(dialogs.texts(), QStringList{QStringLiteral("Неверное количество ответов!")});
    EXPECT_EQ(dialogs.owners[0].name, QStringLiteral("Blank_Form"));
    EXPECT_TRUE(dialogs.owners[0].visible);
}

// F1 (the help button's key) opens the module's help in a window of its own beside the module's window, at
// context 1, with no browser; the window goes with the call.
TEST_F(QuindarModule, F1OpensTheHelpWindowAtContextOneAndItEndsWithTheCall)
{
    // Records URLs the module would hand to the desktop; staying empty shows that no external
    // browser was opened.
    dovrel::test::DesktopUrls desktop;
    QPointer<QWidget> help;
    QString source;
    script.on("MainQuindar_Form", [&](QWidget* w) {
        // Activates the main window so the F1 key event reaches its shortcut.
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_F1);
        help = w->findChild<QWidget*>(QStringLiteral("Help_Form"));
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->isVisible());
        source = child<QTextBrowser>(help, "Help_Browser")->source().toString();
        // The help button brings up the window that already exists instead of opening a second
        // one.
        click(w, "Help_But");
        EXPECT_EQ(w->findChildren<QWidget*>(QStringLiteral("Help_Form")).size(), 1);
        click(w, "Exit_Button");
    });
    run();
    // The expected source is the local Quindar.html in the program folder with fragment "1".
    QUrl topic = QUrl::fromLocalFile(folder.file("Quindar.html"));
    topic.setFragment(QStringLiteral("1"));
    EXPECT_EQ(source, topic.toString());
    // The QPointer becomes null once the help window is deleted, which must happen before ShowWind
    // returns.
    EXPECT_TRUE(help.isNull()) << "the help window outlived the module's call";
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// After a sub-window closes, the main window is active again with the keyboard focus inside, so Esc closes it
// without a click.
TEST_F(QuindarModule, TheMainWindowTakesTheKeysAgainWhenAResultsWindowCloses)
{
    storeUserRow({1, QString(187, QLatin1Char('1')), QString(), 0});
    // The results window is closed with its close box, and the main window's second step checks
    // where the keyboard goes next.
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); })
        .on("Result_Form", [](QWidget* w) { w->close(); })
        .on("MainQuindar_Form", [](QWidget* w) {
            // Activation comes through the event loop, so the test waits until the main window
            // holds the keyboard.
            EXPECT_TRUE(QTest::qWaitFor([w] { return dovrel::test::hasKeyboard(w); }));
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && focus->window() == w);
            // If Esc leaves the window open, the step fails and closes the window itself so that
            // run can still return.
            QTest::keyClick(focus ? focus : w, Qt::Key_Escape);
            if (w->isVisible()) {
                ADD_FAILURE() << "Esc did not reach the main window";
                w->close();
            }
        });
    EXPECT_EQ(run(), 0);
}
