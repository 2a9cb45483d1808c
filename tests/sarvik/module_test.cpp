// Sarvik.so loaded for one call through the shell's own ModuleRunner, on a private program folder.
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Gui.h"
#include "ModuleHarness.h"
#include "SarvikTestSupport.h"
#include "ShellFixture.h"

#include <QFile>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace sarvik;
using dovrel::BoxAnswer;
using dovrel::ScriptedDialogs;

namespace {

// Sarvik.so of the folder, called as the shell calls it: loaded, called and unloaded, nothing of it left mapped.
dovrel::test::ModuleHarness library(const test::ShippedFolder& folder)
{
    return dovrel::test::ModuleHarness(folder.file(QStringLiteral("Sarvik.so")));
}

// Program folder that also holds a copy of the built Sarvik.so; the base constructor has already
// run when the body copies it, so library() finds the file at folder.file("Sarvik.so").
struct ModuleFolder : test::ShippedFolder {
    ModuleFolder() { folder.copyFromDist(QStringLiteral("Sarvik.so")); }
};

using dovrel::test::click;

} // namespace

TEST(SarvikShowWind, FinishedThenInterruptedStillReturnsOne)
{
    ModuleFolder folder;
    ScriptedDialogs dialogs;
    test::Examinee examinee;
    examinee.id = 40;
    auto module = library(folder);

    // The callbacks are registered before anything opens the windows: the MainSarvik_Form callback
    // drives the whole call and runs while showWind below is still in progress.
    test::whenModal(QStringLiteral("MainSarvik_Form"), [&](QWidget* main) {
        // First administration: to the end.
        test::whenModal(QStringLiteral("Instr_Form"), [&](QWidget* instruction) {
            test::whenModal(QStringLiteral("Testing_Form"),
                            [&](QWidget* testing) { QTest::keyClicks(testing, QString(566, QLatin1Char('2'))); });
            click(instruction, "BeginTesting_But");
        });
        click(main, "Testing_But");
        // Second administration: three answers, then interrupted.
        dialogs.answer(BoxAnswer::Yes); // go on although a result exists
        test::whenModal(QStringLiteral("Instr_Form"), [&](QWidget* instruction) {
            test::whenModal(QStringLiteral("Testing_Form"), [&](QWidget* testing) {
                // '1', '2', '1' give "+-+": three answers before the interrupt. As the check of
                // row->answer below shows, this string replaces the finished one.
                QTest::keyClicks(testing, QStringLiteral("121"));
                dialogs.answer(BoxAnswer::Yes); // interrupt
                // Closing the window raises the interrupt question, which the Yes queued just
                // before answers.
                testing->close();
            });
            click(instruction, "BeginTesting_But");
        });
        click(main, "Testing_But");
        click(main, "Exit_Button");
    });
    // The call still returns 1 because the first administration finished; the later interrupted
    // one does not undo it.
    EXPECT_EQ(module.showWind(examinee.params()), 1);

    // A fresh data module, made after the module has been unloaded, reads the rows the library
    // stored in the folder's database.
    TSarvik_Data data;
    const auto row = data.findUser(40);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer, QStringLiteral("+-+"));
    EXPECT_FALSE(row->notEnd);
    // The expected raw scores are counted for the sex "М" from the all-'-' string of the first
    // administration, not from "+-+".
    data.ExamineeSex = QStringLiteral("М");
    EXPECT_EQ(row->raw, CountRawScores(QString(566, QLatin1Char('-')), data.keys(), data.ExamineeSex))
        << "the raw scores of the finished administration stay";
}

// The examinee's story over two calls: ten answers and a break; later the same statement again, to the end, and
// the results with the profile.
TEST(SarvikShowWind, InterruptedInOneCallResumedAndFinishedInTheNext)
{
    ModuleFolder folder;
    ScriptedDialogs dialogs;
    test::Examinee examinee;
    examinee.id = 41;
    examinee.sex = "Ж";
    // Runs one administration from the main window. The Testing_Form callback is nested in the
    // Instr_Form one because the testing window opens only after BeginTesting_But is clicked on
    // the instruction.
    const auto administration = [&](QWidget* main, const std::function<void(QWidget*)>& answering) {
        test::whenModal(QStringLiteral("Instr_Form"), [&](QWidget* instruction) {
            test::whenModal(QStringLiteral("Testing_Form"), answering);
            click(instruction, "BeginTesting_But");
        });
        click(main, "Testing_But");
    };
    {
        // The harness lives only in this block, so the library is unloaded before the second call
        // loads it again on the same folder.
        auto module = library(folder);
        test::whenModal(QStringLiteral("MainSarvik_Form"), [&](QWidget* main) {
            administration(main, [&](QWidget* testing) {
                // Ten keys give "+-+-+-+-+-". They are stored as the first ten answers when the
                // Yes below confirms the interrupt.
                QTest::keyClicks(testing, QStringLiteral("1212121212"));
                dialogs.answer(BoxAnswer::Yes);
                testing->close();
            });
            // After an interrupted administration the results button is still disabled while the
            // main window is open.
            EXPECT_FALSE(main->findChild<QPushButton*>(QStringLiteral("Result_But"))->isEnabled());
            click(main, "Exit_Button");
        });
        EXPECT_EQ(module.showWind(examinee.params()), 0) << "an interrupted administration is no result";
    }
    auto module = library(folder);
    QString statement, label, rawL, tSi;
    int profileSeries = 0;
    test::whenModal(QStringLiteral("MainSarvik_Form"), [&](QWidget* main) {
        // This Yes answers the resume question that the testing window asks about the ten stored
        // answers.
        dialogs.answer(BoxAnswer::Yes); // go on from where the break was
        administration(main, [&](QWidget* testing) {
            label = testing->findChild<QLabel*>(QStringLiteral("NumQuestion_Label"))->text();
            // 556 more answers complete the items: 10 + 556 = 566, so this administration
            // finishes.
            QTest::keyClicks(testing, QString(556, QLatin1Char('1')));
        });
        auto* results = main->findChild<QPushButton*>(QStringLiteral("Result_But"));
        EXPECT_TRUE(results->isEnabled());
        test::whenModal(QStringLiteral("Result_Form"), [&](QWidget* form) {
            // Row 1 of each grid holds the values: (1, 0) is the raw score of L and (1, 12) the
            // T-score of the last scale.
            rawL = form->findChild<QTableWidget*>(QStringLiteral("Scale_Grid"))->item(1, 0)->text();
            tSi = form->findChild<QTableWidget*>(QStringLiteral("TBall_Grid"))->item(1, 12)->text();
            profileSeries = form->findChild<QChartView*>(QStringLiteral("Result_Chart"))->chart()->series().size();
            click(form, "Close_But");
        });
        results->click();
        click(main, "Exit_Button");
    });
    EXPECT_EQ(module.showWind(examinee.params()), 1);
    // Ten stored answers make the resumed administration start at statement 11.
    EXPECT_EQ(label, QStringLiteral("Утверждение №11 из 566"));
    // The finishing message appears exactly once over both calls, since only the second call
    // finishes.
    EXPECT_EQ(dialogs.texts().count(QStringLiteral("Тестирование закончено")), 1);

    TSarvik_Data data;
    data.ExamineeSex = QStringLiteral("Ж");
    // The full string is the ten interrupted answers, "+-" five times, followed by the 556 '+' of
    // the resumed run.
    const QString answers = QStringLiteral("+-").repeated(5) + QString(556, QLatin1Char('+'));
    EXPECT_EQ(data.findUser(41)->answer, answers);
    const Scores raw = CountRawScores(answers, data.keys(), data.ExamineeSex);
    // The raw scores are stored under the unused id 99 only so that ConvertToTScores can give the
    // expected T-scores without touching examinee 41's row.
    data.storeTypedScores(99, raw);
    EXPECT_EQ(rawL, QString::number(raw[0]));
    EXPECT_EQ(tSi, QString::number((*ConvertToTScores(data, 99, data.ExamineeSex))[12]));
    // Five series: the profile split in two plus three reference lines, as the results-window test
    // checks in detail.
    EXPECT_EQ(profileSeries, 5);
}

TEST(SarvikShowWind, ClosingWithoutAResultReturnsZero)
{
    ModuleFolder folder;
    ScriptedDialogs dialogs;
    test::Examinee examinee;
    auto module = library(folder);
    // shown proves that the main window really opened; without it, the zero return could also come
    // from a call that failed before showing anything.
    bool shown = false;
    test::whenModal(QStringLiteral("MainSarvik_Form"), [&](QWidget* main) {
        shown = true;
        EXPECT_EQ(main->windowTitle(), QStringLiteral("Личностный опросник Sarvik"));
        main->close();
    });
    EXPECT_EQ(module.showWind(examinee.params()), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Which examinees hold a complete result, for the shell's dating of results at start: an interrupted
// administration is none, and asking makes no database.
TEST(SarvikStoredResults, TellsWhichExamineesHoldACompleteResult)
{
    ModuleFolder folder;
    ScriptedDialogs dialogs;
    const std::vector<int32_t> ids{1, 2, 3};
    // The vector is prefilled with 9, so each 0 read back below must have been written by
    // storedResults.
    std::vector<uint8_t> stored(ids.size(), 9);
    {
        auto module = library(folder);
        // The call returns 1 even when no examinee holds a result.
        EXPECT_EQ(module.storedResults(ids, stored), 1);
    }
    EXPECT_EQ(stored, (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_FALSE(dovrel::test::answersMade(QStringLiteral("Sarvik")));

    {
        // The data module is made and destroyed within this block, before the library is loaded
        // again.
        TSarvik_Data data;
        // Examinee 1 gets a complete row from typed scores, examinee 2 only an interrupted answer
        // string and examinee 3 no row at all, which gives {1, 0, 0}.
        data.storeTypedScores(1, Scores{});
        data.storeAnswers(2, QStringLiteral("+-+"), false);
    }
    auto module = library(folder);
    EXPECT_EQ(module.storedResults(ids, stored), 1);
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(SarvikShowWind, MissingModuleFolderIsReportedAndNothingOpens)
{
    // A bare program folder, not a ShippedFolder: only Sarvik.so is copied in, so the module's
    // database folder does not exist.
    dovrel::test::TempProgramFolder folder;
    folder.copyFromDist(QStringLiteral("Sarvik.so"));
    ScriptedDialogs dialogs;
    test::Examinee examinee;
    EXPECT_EQ(dovrel::test::ModuleHarness(folder.file(QStringLiteral("Sarvik.so"))).showWind(examinee.params()), 0);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Sarvik\\!")});
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка"));
    // Reporting the missing folder must not create it.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("DB/Sarvik"))));
}
