// The inventory's windows, built offscreen and driven by objectName, on the content as shipped.
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Gui.h"
#include "Help_Frm.h"
#include "Look_Unit.h"
#include "Main_Frm.h"
#include "ReportButtons.h"
#include "Result_Frm.h"
#include "SarvikTestSupport.h"
#include "Testing_Frm.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QPointer>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

using namespace sarvik;
using dovrel::BoxAnswer;
using dovrel::ScriptedDialogs;

namespace {

// Expected texts of the three questions: resuming at FormShow, interrupting on close, and
// retesting from the main window.
const QString kResume = QStringLiteral("В прошлый раз Вы прервали тестирование.\nВы можете продолжить тестирование "
                                       "или начать все с начала. \nПродолжить тестирование?");
const QString kInterrupt = QStringLiteral("Вы еще не закончили тестирование. Вы можете продолжить \nтестирование "
                                          "позже с того же утверждения. \nПрервать тестирование?");
const QString kRetest = QStringLiteral("Данные тестирования уже получены. \nПовторное тестирование приведет к потере "
                                       "имеющихся данных. \nПродолжать?");

// One call of the module: a program folder with the shipped content, the scripted boxes, the data module.
struct Call {
    // Builds the data module after the folder and the boxes exist and points it at examinee 12 of
    // the given sex, "М" by default; declared last, it is destroyed first.
    explicit Call(const char* sex = "М")
    {
        data = std::make_unique<TSarvik_Data>();
        test::Examinee e;
        e.id = 12;
        e.sex = sex;
        data->setExaminee(e.params());
    }
    test::ShippedFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSarvik_Data> data;
};

using dovrel::test::child;

QString label(QWidget* w, const char* name)
{
    // Returns an empty string when no label of that name exists, so a missing label fails the
    // comparison instead of crashing.
    auto* l = child<QLabel>(w, name);
    return l ? l->text() : QString();
}

void press(QWidget* w, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(w, key);
}

} // namespace

TEST(SarvikScoringRefusal, TheWindowsShowItAsAWarningWithTheErrorIcon)
{
    // Both refusal reasons get the same box: the warning title, the error icon and the reason's
    // own text.
    for (const ScoreRefusal reason : {ScoreRefusal::NoAnswers, ScoreRefusal::WrongCount}) {
        const dovrel::Box box = ScoreMessage(ScoreRefusalText(reason));
        EXPECT_EQ(box.title, QStringLiteral("Предупреждение"));
        EXPECT_EQ(box.icon, dovrel::BoxIcon::Error);
        EXPECT_EQ(box.text, ScoreRefusalText(reason));
    }
}

TEST(SarvikAdministration, LastAnswerStoresScoresAndClosesWithoutAsking)
{
    Call call;
    const int n = call.data->itemCount();
    // The content as shipped has 566 items, and the counts in the other tests rely on this.
    ASSERT_EQ(n, 566);
    TTesting_Form form(*call.data);
    form.show();
    EXPECT_EQ(label(&form, "NumQuestion_Label"), QStringLiteral("Утверждение №1 из 566"));
    // At the first item there is nothing to go back to.
    EXPECT_FALSE(child(&form, "Back_But")->isEnabled());
    EXPECT_TRUE(form.testAttribute(Qt::WA_WState_Visible));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);

    QString given;
    for (int i = 1; i <= n; ++i) {
        // Every third item is answered '2' ('-') and the others '1' ('+'): items 1 and 2 give '+',
        // item 3 gives '-'.
        const bool yes = i % 3 != 0;
        press(&form, yes ? Qt::Key_1 : Qt::Key_2);
        given += yes ? QLatin1Char('+') : QLatin1Char('-');
    }
    // The last answer closes the window by itself, with only the information box and no interrupt
    // question.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(call.dialogs.texts(), QStringList{QStringLiteral("Тестирование закончено")});
    EXPECT_EQ(call.dialogs.last().title, QStringLiteral("Информация"));

    const auto row = call.data->findUser(12);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer, given);
    EXPECT_TRUE(row->notEnd);
    EXPECT_EQ(row->raw, CountRawScores(given, call.data->keys(), QStringLiteral("М")));
    EXPECT_TRUE(call.data->ResultStored);
    EXPECT_EQ(call.data->ExamineeTested, QLatin1Char('Y'));
}

TEST(SarvikAdministration, ClosingAtTheFirstItemStoresAnEmptyStringThatCanBeResumed)
{
    Call call;
    {
        TTesting_Form form(*call.data);
        form.show();
        // Queued before the close so that it answers the interrupt question.
        call.dialogs.answer(BoxAnswer::Yes);
        form.close();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(call.dialogs.texts(), QStringList{kInterrupt});
    EXPECT_EQ(call.dialogs.last().defaultAnswer, BoxAnswer::No);
    auto row = call.data->findUser(12);
    ASSERT_TRUE(row);
    // With no answers yet, an empty string is stored and marked interrupted (notEnd false), and
    // the examinee stays untested ('N').
    EXPECT_EQ(row->answer, QString());
    EXPECT_FALSE(row->notEnd);
    EXPECT_FALSE(call.data->ResultStored);
    EXPECT_EQ(call.data->ExamineeTested, QLatin1Char('N'));

    // Yes answers the resume question, which is asked even for the empty string; resuming after
    // zero answers means item 1.
    call.dialogs.answer(BoxAnswer::Yes);
    TTesting_Form again(*call.data);
    again.show();
    again.FormShow();
    EXPECT_EQ(call.dialogs.texts().last(), kResume);
    EXPECT_EQ(again.current(), 1);
    EXPECT_EQ(label(&again, "NumQuestion_Label"), QStringLiteral("Утверждение №1 из 566"));
}

TEST(SarvikAdministration, ResumesAfterTheStoredAnswersAndEscStepsBack)
{
    Call call;
    call.data->storeAnswers(12, QStringLiteral("+-+"), false);
    call.dialogs.answer(BoxAnswer::Yes);
    TTesting_Form form(*call.data);
    EXPECT_TRUE(call.dialogs.shown.empty()) << "asked once the window is on screen";
    form.show();
    // FormShow, called after show(), is where the resume question comes up, and three stored
    // answers put the window at item 4.
    form.FormShow();
    EXPECT_EQ(call.dialogs.texts(), QStringList{kResume});
    EXPECT_EQ(call.dialogs.owners[0].name, QStringLiteral("Testing_Form"));
    EXPECT_TRUE(call.dialogs.owners[0].visible) << "over the administration, which stays on top";
    EXPECT_EQ(label(&form, "NumQuestion_Label"), QStringLiteral("Утверждение №4 из 566"));
    // items() is 0-based, so index 3 is item 4, shown in the masculine form for this "М" examinee.
    EXPECT_EQ(label(&form, "Statement_Label"), call.data->items()[3].questionM);
    auto* back = child(&form, "Back_But");
    EXPECT_FALSE(back->isEnabled()) << "disabled also when resuming";

    // Esc steps back one item: 4 to 3, then two more presses to 1, where the back button is
    // disabled again.
    press(&form, Qt::Key_Escape);
    EXPECT_EQ(label(&form, "NumQuestion_Label"), QStringLiteral("Утверждение №3 из 566"));
    press(&form, Qt::Key_Escape, 2);
    EXPECT_EQ(form.current(), 1);
    EXPECT_FALSE(back->isEnabled());
    press(&form, Qt::Key_Escape);
    EXPECT_EQ(form.current(), 1) << "Esc at the first item does nothing";

    // '2' answers item 1 with '-' and moves on to item 2, so going back becomes possible.
    press(&form, Qt::Key_2);
    EXPECT_TRUE(back->isEnabled());
    call.dialogs.answer(BoxAnswer::Yes);
    // Closing at item 2 keeps one answer; the earlier "+-+" beyond it is dropped.
    form.close();
    EXPECT_EQ(call.data->findUser(12)->answer, QStringLiteral("-")) << "only the answers before the current item count";
}

TEST(SarvikAdministration, NoStartsAfreshAndADeclinedCloseHasStoredAlready)
{
    Call call;
    call.data->storeAnswers(12, QStringLiteral("++++"), false);
    // No to the resume question discards the four stored answers and starts at item 1.
    call.dialogs.answer(BoxAnswer::No);
    TTesting_Form form(*call.data);
    form.show();
    form.FormShow();
    EXPECT_EQ(form.current(), 1);

    // Two '-' answers leave the current item at 3.
    press(&form, Qt::Key_2, 2);
    call.dialogs.answer(BoxAnswer::No);
    // The two answers before item 3 are already stored when the interrupt question is declined.
    form.close();
    EXPECT_TRUE(form.isVisible()) << "declining keeps the administration going";
    auto row = call.data->findUser(12);
    EXPECT_EQ(row->answer, QStringLiteral("--"));
    EXPECT_FALSE(row->notEnd);

    press(&form, Qt::Key_1);
    // The third answer is '+', making item 4 current; the final close stores "--+".
    EXPECT_EQ(form.current(), 4);
    call.dialogs.answer(BoxAnswer::Yes);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(call.data->findUser(12)->answer, QStringLiteral("--+"));
}

TEST(SarvikAdministration, CompleteOrOverlongStringsStartAtTheFirstItemWithoutAsking)
{
    Call call;
    // true marks a complete string of all 566 answers, so there is nothing to resume and no
    // question is asked.
    call.data->storeAnswers(12, QString(566, QLatin1Char('+')), true);
    {
        TTesting_Form form(*call.data);
        form.FormShow();
        EXPECT_EQ(form.current(), 1);
    }
    call.data->storeAnswers(12, QString(570, QLatin1Char('+')), false); // the items changed since
    TTesting_Form form(*call.data);
    // 570 answers are more than the 566 items, so this string is not resumed either.
    form.FormShow();
    EXPECT_EQ(form.current(), 1);
    EXPECT_TRUE(call.dialogs.shown.empty());
}

TEST(SarvikAdministration, StatementsInTheExamineesGrammaticalGender)
{
    test::ShippedFolder folder;
    // A probe module finds the first item whose masculine and feminine forms differ. It is
    // released before the loop, which then makes one data module per case.
    std::unique_ptr<TSarvik_Data> probe = std::make_unique<TSarvik_Data>();
    int differing = -1;
    for (int i = 0; i < probe->itemCount(); ++i)
        if (probe->items()[i].questionM != probe->items()[i].questionF) {
            differing = i;
            break;
        }
    ASSERT_GE(differing, 0) << "the content has no statement with a feminine form";
    const Item item = probe->items()[differing];
    probe.reset();

    const std::pair<const char*, QString> cases[] = {
        {"Ж", item.questionF}, {"М", item.questionM}, {"", item.questionM}};
    for (const auto& [sex, expected] : cases) {
        ScriptedDialogs dialogs;
        TSarvik_Data data;
        test::Examinee e;
        e.sex = sex;
        data.setExaminee(e.params());
        TTesting_Form form(data);
        // Pressing '1' differing times moves to index differing, the item found above.
        press(&form, Qt::Key_1, differing);
        EXPECT_EQ(label(&form, "Statement_Label"), expected) << "sex \"" << sex << "\"";
        // Yes answers the interrupt question, so each case's window closes before the next one is
        // built.
        dialogs.answer(BoxAnswer::Yes);
        form.close();
    }
}

TEST(SarvikMainWindow, ResultsButtonOnlyForACompleteResult)
{
    Call call;
    // Builds a new main window each time, so the button state read reflects the stored row at that
    // moment.
    const auto enabled = [&] {
        TMainSarvik_Form form(*call.data);
        return child(&form, "Result_But")->isEnabled();
    };
    EXPECT_FALSE(enabled()) << "no row";
    call.data->storeAnswers(12, QStringLiteral("+-"), false);
    EXPECT_FALSE(enabled()) << "interrupted";
    // true marks a complete result, which enables the button.
    call.data->storeAnswers(12, QString(566, QLatin1Char('+')), true);
    EXPECT_TRUE(enabled());
}

TEST(SarvikMainWindow, CaptionsHintsAndButtons)
{
    Call call;
    TMainSarvik_Form form(*call.data);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Личностный опросник Sarvik"));
    const std::tuple<const char*, const char*, const char*> buttons[] = {
        {"Testing_But", "&Тестирование...", "Начать тестирование"},
        {"InputBlank_But", "Ввод ответов с &бланка...", "Ввод данных с бланка"},
        {"InputScale_But", "Ввод &сырых баллов...", "Ввод данных по шкалам"},
        {"Result_But", "&Результаты...", "Просмотр результатов"},
        {"Exit_Button", "&Закрыть", "Закрыть текущее окно"},
    };
    for (const auto& [name, caption, hint] : buttons) {
        auto* b = child<QPushButton>(&form, name);
        ASSERT_TRUE(b);
        // The '&' in each caption marks its shortcut letter.
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
    }
    EXPECT_TRUE(child<QPushButton>(&form, "Testing_But")->isDefault());
    EXPECT_EQ(child(&form, "Help_But")->toolTip(), QStringLiteral("Помощь"));
    QStringList texts;
    for (QLabel* l : form.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Личностный опросник")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sarvik")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Версия 1.00")));

    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible()) << "Esc closes the window";
}

// Through the main window as the examinee meets it: instruction, a finished administration (no question the first
// time), then a second administration that asks first.
TEST(SarvikMainWindow, RetestingAsksOnlyOnceAResultExists)
{
    Call call;
    QFile::remove(call.folder.file(QStringLiteral("Sarvik_Instr.html"))); // the test must still be reachable
    TMainSarvik_Form form(*call.data);
    form.show();
    bool instructionShown = false;
    test::whenModal(QStringLiteral("Instr_Form"), [&](QWidget* instruction) {
        instructionShown = true;
        EXPECT_FALSE(form.isVisible()) << "the main window is hidden meanwhile";
        // Registered inside the instruction callback because the testing window opens only from
        // the instruction; 566 '1' keys finish it.
        test::whenModal(QStringLiteral("Testing_Form"), [&](QWidget* testing) { press(testing, Qt::Key_1, 566); });
        // Esc on the instruction still leads on to the administration registered just above.
        QTest::keyClick(instruction, Qt::Key_Escape);
    });
    child<QPushButton>(&form, "Testing_But")->click();
    EXPECT_TRUE(instructionShown);
    EXPECT_TRUE(form.isVisible()) << "the main window comes back";
    // The first administration, with no result stored yet, asks no retest question.
    EXPECT_FALSE(call.dialogs.texts().contains(kRetest));
    EXPECT_TRUE(child(&form, "Result_But")->isEnabled());

    // No to the retest question: nothing starts, and the main window stays shown.
    call.dialogs.answer(BoxAnswer::No);
    child<QPushButton>(&form, "Testing_But")->click();
    EXPECT_EQ(call.dialogs.texts().last(), kRetest);
    EXPECT_EQ(call.dialogs.last().title, QStringLiteral("Подверждение"));
    EXPECT_EQ(call.dialogs.last().defaultAnswer, BoxAnswer::No);
    EXPECT_TRUE(form.isVisible());
}

// After a sub-window closes, the main window is active again with the keyboard focus inside, so Esc and Enter
// work without a click; F1 opens the module's help beside it, which goes with the window.
TEST(SarvikMainWindow, TheWindowTakesTheKeysAgainWhenASubWindowClosesAndF1OpensItsHelp)
{
    Call call;
    // The typed scores give a stored result, so the results window opens without a refusal box.
    call.data->storeTypedScores(12, {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35});
    call.folder.folder.copyFromDist(QStringLiteral("Sarvik.html"));
    // Records the URLs handed to the desktop; the list must stay empty, because the help opens in
    // the module's own window.
    dovrel::test::DesktopUrls desktop;
    QPointer<dovrel::THelp_Form> help;
    {
        TMainSarvik_Form form(*call.data);
        form.show();
        const std::pair<const char*, const char*> subWindows[] = {
            {"Result_But", "Result_Form"}, {"InputBlank_But", "Blank_Form"}, {"InputScale_But", "Scale_Form"}};
        for (const auto& [button, window] : subWindows) {
            // Each sub-window closes itself as soon as it is shown.
            test::whenModal(QLatin1String(window), [](QWidget* w) { w->close(); });
            child<QPushButton>(&form, button)->click();
            // qWaitFor keeps processing events until the main window has the keyboard or the wait
            // times out.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dovrel::test::hasKeyboard(&form); })) << button;
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && focus->window() == &form) << button;
        }

        // Keys go to the focused widget, or to the form itself when nothing has focus.
        const auto keyTarget = [&form] { return QApplication::focusWidget() ? QApplication::focusWidget() : &form; };
        QTest::keyClick(keyTarget(), Qt::Key_F1);
        help = form.findChild<dovrel::THelp_Form*>(QStringLiteral("Help_Form"));
        ASSERT_TRUE(help);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->source().toLocalFile(), call.folder.file(QStringLiteral("Sarvik.html")));
        // The help opens at fragment "1" of Sarvik.html in the program folder.
        EXPECT_EQ(help->source().fragment(), QStringLiteral("1"));

        // Activates the form again so that the Esc goes to it and not to the help window.
        QApplication::setActiveWindow(&form);
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible()) << "Esc closes the window";
    }
    // Once the form is destroyed at the end of the block, the QPointer is null: the help window
    // went with it.
    EXPECT_TRUE(help.isNull());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// Without scores the results window says so over itself, once it is on screen.
TEST(SarvikResultsWindow, MissingScoresAreToldOverTheWindow)
{
    Call call;
    TResult_Form form(*call.data);
    // Constructing the window shows no box; the refusal waits for FormShow.
    EXPECT_TRUE(call.dialogs.shown.empty());
    form.show();
    form.FormShow();
    // A single box appears: the NoAnswers refusal, owned by the visible results window.
    ASSERT_EQ(call.dialogs.shown.size(), 1u);
    EXPECT_EQ(call.dialogs.last().text, ScoreRefusalText(ScoreRefusal::NoAnswers));
    EXPECT_EQ(call.dialogs.owners[0].window, &form);
    EXPECT_TRUE(call.dialogs.owners[0].visible);
    // Nothing to report.
    EXPECT_FALSE(child<QPushButton>(&form, "Print_But")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&form, "Pdf_But")->isEnabled());
}

// "Печать..." shows the report on one page; "Сохранить PDF..." writes the examinee and the raw and T-scores of the
// stored result as the grids show them.
TEST(SarvikResultsWindow, PrintsAndSavesTheReportOfWhatItShows)
{
    Call call;
    const Scores raw = {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35};
    call.data->storeTypedScores(12, raw);
    // Expected T-scores with the "М" norms of this call.
    const Scores t = *ConvertToTScores(*call.data, 12, QStringLiteral("М"));
    TResult_Form form(*call.data);
    form.show();
    dovrel::test::shoot(form, QStringLiteral("sarvik_results.png"));

    // The print helper returns 1, for the single page of the report.
    EXPECT_EQ(dovrel::test::pressPrint(form), 1);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("отчёт.pdf"));
    // The PDF goes to a path with a non-ASCII file name, inside a temporary folder that is removed
    // at the end of the test.
    dovrel::test::pressSavePdf(form, path);
    EXPECT_TRUE(call.dialogs.shown.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has already been opened at this point; only reading its text needs pdftotext, so
    // only the text checks are skipped.
    if (!dovrel::test::pdfToTextInstalled())
        GTEST_SKIP() << "pdftotext is not installed (Debian package poppler-utils)";
    const QString text = dovrel::test::pdfText(file.readAll());
    // Each expected row is its label followed by the 13 values in scale order.
    QStringList rawRow{QStringLiteral("Сырые баллы")}, tRow{QStringLiteral("T-баллы")};
    for (int j = 0; j < ScaleCount; ++j) {
        rawRow << QString::number(raw[j]);
        tRow << QString::number(t[j]);
    }
    EXPECT_TRUE(dovrel::test::hasRow(text, rawRow)) << text.toStdString();
    EXPECT_TRUE(dovrel::test::hasRow(text, tRow));
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов Иван Иванович")));
    EXPECT_TRUE(text.contains(QStringLiteral("Мужской")));
}

TEST(SarvikResultsWindow, ScoresAndProfileOfTypedRawScores)
{
    Call call(""); // no sex: shown as women and converted with the women's norms
    const Scores raw = {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35};
    call.data->storeTypedScores(12, raw);
    // Expected T-scores with the women's norms, which the window must use when the sex is empty.
    const Scores t = *ConvertToTScores(*call.data, 12, QStringLiteral("Ж"));
    TResult_Form form(*call.data);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Результаты тестирования"));
    EXPECT_EQ(label(&form, "Sex_Label"), QStringLiteral("Женский"));
    EXPECT_EQ(label(&form, "FIO_Label"), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(label(&form, "Group_Label"), QStringLiteral("Первая группа"));
    EXPECT_EQ(label(&form, "Age_Label"), QStringLiteral("35"));

    auto* rawGrid = child<QTableWidget>(&form, "Scale_Grid");
    auto* tGrid = child<QTableWidget>(&form, "TBall_Grid");
    ASSERT_TRUE(rawGrid && tGrid);
    for (int j = 0; j < ScaleCount; ++j) {
        // Row 0 of both grids holds the scale labels, row 1 the values.
        EXPECT_EQ(rawGrid->item(0, j)->text(), QLatin1String(ScaleLabels[j]));
        EXPECT_EQ(tGrid->item(0, j)->text(), QLatin1String(ScaleLabels[j]));
        EXPECT_EQ(rawGrid->item(1, j)->text(), QString::number(raw[j]));
        EXPECT_EQ(tGrid->item(1, j)->text(), QString::number(t[j]));
    }
    EXPECT_EQ(rawGrid->columnWidth(2), 41);
    EXPECT_EQ(tGrid->columnWidth(2), 40);

    auto* view = child<QChartView>(&form, "Result_Chart");
    ASSERT_TRUE(view);
    QChart* chart = view->chart();
    EXPECT_FALSE(chart->legend()->isVisible());
    const auto* left = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(left);
    // The T-score axis spans 15 to 125, and the 13 scales lie on x from 1 to 13.
    EXPECT_EQ(left->min(), 15);
    EXPECT_EQ(left->max(), 125);
    auto* bottom = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->min(), 1);
    EXPECT_EQ(bottom->max(), 13);
    EXPECT_EQ(bottom->categoriesLabels().join(QLatin1Char(' ')),
              QStringLiteral("L F K 1Hs 2D 3Hy 4Pd 5Mf 6Pa 7Pt 8Sc 9Ma 0Si"));

    QMap<QString, QLineSeries*> series;
    for (QAbstractSeries* s : chart->series())
        series[s->objectName()] = qobject_cast<QLineSeries*>(s);
    // Five series: the two halves of the profile and three reference lines.
    ASSERT_EQ(series.size(), 5);
    // The profile: L, F, K in one line and the clinical scales in another, so K and 1Hs are not joined.
    QList<QPointF> profile = series["Series1"]->points() + series["Series1_Clinical"]->points();
    ASSERT_EQ(profile.size(), 13);
    // Series1 holds L, F and K at x 1 to 3 and Series1_Clinical the other ten, 13 points in all at
    // (j + 1, t[j]).
    EXPECT_EQ(series["Series1"]->points().size(), 3);
    for (int j = 0; j < ScaleCount; ++j)
        EXPECT_EQ(profile[j], QPointF(j + 1, t[j]));
    for (const char* name : {"Series1", "Series1_Clinical"}) {
        EXPECT_EQ(series[name]->pen().color(), QColor(0, 0, 160));
        EXPECT_EQ(series[name]->pen().width(), 3);
    }
    // Three flat reference lines run across all 13 scales: red dash-dot at 30 and 70, navy dotted
    // at 50.
    const std::tuple<const char*, int, QColor, Qt::PenStyle> reference[] = {
        {"Series2", 30, QColor(Qt::red), Qt::DashDotLine},
        {"Series3", 70, QColor(Qt::red), Qt::DashDotLine},
        {"Series4", 50, QColor(0, 0, 128), Qt::DotLine},
    };
    for (const auto& [name, y, colour, style] : reference) {
        const QList<QPointF> points = series[name]->points();
        ASSERT_EQ(points.size(), 13) << name;
        for (int j = 0; j < 13; ++j)
            EXPECT_EQ(points[j], QPointF(j + 1, y)) << name;
        EXPECT_EQ(series[name]->pen().color(), colour) << name;
        EXPECT_EQ(series[name]->pen().style(), style) << name;
    }
}
