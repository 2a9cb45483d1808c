// Colvane.so as the shell uses it: loaded from the program folder for one call of an export, unloaded right after.
// The windows inside ShowWind are driven as they come up, by their names.

#include "ColvaneFixture.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Gui.h"
#include "ManParams.h"
#include "Modal.h"
#include "ModuleHarness.h"
#include "ShellFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using dovrel::BoxIcon;
using dovrel::ScriptedDialogs;
using namespace dovrel::colvane;
using namespace dovrel::colvane::test;

namespace {

// One call of an export, as the shell makes it (dovrel::test::ModuleHarness): afterwards the library must be gone
// from the process, and nothing it left behind (a deferred deletion, a timer) may run.
dovrel::test::ModuleHarness library(const TempProgramFolder& folder)
{
    // Each call builds a fresh harness for Colvane.so in the given folder, so every export called
    // through it loads the library anew.
    return dovrel::test::ModuleHarness(folder.file(QStringLiteral("Colvane.so")));
}

uint8_t showWind(const TempProgramFolder& folder, const Examinee& examinee)
{
    // The harness is a temporary that lives only until the end of this statement, so the library
    // is loaded for this one ShowWind call and unloaded as soon as it returns.
    return library(folder).showWind(examinee.params());
}

uint8_t exportToExcel(const TempProgramFolder& folder, int idDb, const QString& name)
{
    // Same pattern as showWind: a temporary harness loads the library, makes the one export call
    // and unloads it when the statement ends.
    return library(folder).exportToExcel(idDb, name);
}

using dovrel::test::whenModal;

using dovrel::test::child;

// Writes two rankings into the entry grid: row 0 gets the digits of first, row 1 those of second,
// in columns 1 to 8, leaving column 0 alone. Each character minus '0' becomes an int, so
// "34251607" puts 3,4,2,5,1,6,0,7 into the cells. Both strings need at least 8 characters; nothing
// checks this.
void fillRows(QWidget* blank, const char* first, const char* second)
{
    // The grid is reached by its object name, so renaming the control in the entry window breaks
    // every test that fills rows through this helper.
    auto* grid = child<QAbstractItemView>(blank, "DBGridEh1");
    for (int r = 0; r < 2; ++r)
        for (int p = 0; p < 8; ++p)
            grid->model()->setData(grid->model()->index(r, p + 1), (r == 0 ? first : second)[p] - '0');
}

// A program folder with the library and its content database.
struct LibraryFolder : ExportFolder {
    // The library is added on top of an ExportFolder, so showWind and exportToExcel find both the
    // library and the module's database folder.
    LibraryFolder() { copyFromDist(QStringLiteral("Colvane.so")); }
};

} // namespace

TEST(ColvaneShowWind, ReturnsOneWhenARankingWasStoredEvenIfALaterEntryWasCancelled)
{
    // Nothing is stored for examinee 7 at the start, so the results button must begin disabled.
    LibraryFolder folder;
    QObject context;
    bool enabledAfterStore = false;
    // ShowWind blocks in its own modal loop, so the script for each window has to be registered
    // before the click that opens that window.
    whenModal(&context, QStringLiteral("MainColvane_Form"), [&](QWidget* main) {
        EXPECT_FALSE(child<QPushButton>(main, "Result_But")->isEnabled());
        whenModal(&context, QStringLiteral("Blank_Form"), [](QWidget* blank) {
            // The same two rows as the stored texts checked below: "34251607" is stored as
            // "3/4/2/5/1/6/0/7".
            fillRows(blank, "34251607", "70615243");
            child<QPushButton>(blank, "Ok_But")->click();
        });
        // The click returns only after the entry window's script has pressed OK and the window has
        // closed.
        child<QPushButton>(main, "InputBlank_But")->click();
        EXPECT_TRUE(main->isVisible()) << "shown again after the entry window";
        // Read here, between the successful store and the cancelled second entry, so the value
        // shows the state right after the store.
        enabledAfterStore = child<QPushButton>(main, "Result_But")->isEnabled();
        whenModal(&context, QStringLiteral("Blank_Form"), [](QWidget* blank) {
            fillRows(blank, "01234567", "01234567");
            child<QPushButton>(blank, "Cancel_But")->click();
        });
        // The second entry is cancelled. The return value below must still report the earlier
        // store.
        child<QPushButton>(main, "InputBlank_But")->click();
        child<QPushButton>(main, "Exit_Button")->click();
    });
    // The result is 1 even though the last entry was cancelled: one successful store during the
    // call is enough.
    EXPECT_EQ(showWind(folder, Examinee(7)), 1);
    EXPECT_TRUE(enabledAfterStore);
    // Opened only after the library is unloaded, so this reads what the library wrote to disk.
    TColvane_Data data;
    const auto stored = data.findUser(7);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, QStringLiteral("3/4/2/5/1/6/0/7"));
    EXPECT_EQ(stored->second, QStringLiteral("7/0/6/1/5/2/4/3"));
}

TEST(ColvaneShowWind, ReturnsZeroWhenNothingWasStored)
{
    LibraryFolder folder;
    // A ranking is already stored before the call, so the 0 below depends only on what happens
    // during this call.
    folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    QObject context;
    whenModal(&context, QStringLiteral("MainColvane_Form"), [&](QWidget* main) {
        whenModal(&context, QStringLiteral("Blank_Form"), [](QWidget* blank) {
            fillRows(blank, "01234567", "01234567");
            child<QPushButton>(blank, "Cancel_But")->click();
        });
        child<QPushButton>(main, "InputBlank_But")->click();
        // Esc closes the main window through its cancel button, so no click on Exit_Button is
        // needed.
        QTest::keyClick(main, Qt::Key_Escape); // "Закрыть" is the cancel button
    });
    // The tested flag of the record changes nothing.
    EXPECT_EQ(showWind(folder, Examinee(7, QStringLiteral("Петрова"), QStringLiteral("Ж"), 30, {},
                                        QStringLiteral("1 мая 2003"))),
              0);
    TColvane_Data data;
    // The cancelled entry left the stored first row exactly as it was.
    EXPECT_EQ(data.findUser(7)->first, QStringLiteral("3/4/2/5/1/6/0/7"));
}

TEST(ColvaneShowWind, TheResultsShowTodaysDateOnceARankingIsStored)
{
    LibraryFolder folder;
    // The clock is fixed at 5 March 2003, and the second results window below must show this date
    // in Russian form.
    dovrel::test::FixedClock clock(QDateTime(QDate(2003, 3, 5), QTime(9, 30)));
    folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    QObject context;
    QStringList dates;
    // Records the date label and closes the results window, so its modal loop ends and the main
    // script can go on.
    const auto readDate = [&](QWidget* results) {
        dates << child<QLabel>(results, "Date_Label")->text();
        child<QPushButton>(results, "Close_But")->click();
    };
    whenModal(&context, QStringLiteral("MainColvane_Form"), [&](QWidget* main) {
        ASSERT_TRUE(child<QPushButton>(main, "Result_But")->isEnabled());
        // First look, before anything is stored in this call: the examinee was passed without a
        // date, so the label is expected to be empty.
        whenModal(&context, QStringLiteral("Result_Form"), readDate);
        child<QPushButton>(main, "Result_But")->click();
        whenModal(&context, QStringLiteral("Blank_Form"), [](QWidget* blank) {
            // The entry window opens with the stored rows already in it, so OK alone stores them
            // again and dates the result today.
            child<QPushButton>(blank, "Ok_But")->click(); // the stored rows, stored again
        });
        child<QPushButton>(main, "InputBlank_But")->click();
        whenModal(&context, QStringLiteral("Result_Form"), readDate);
        child<QPushButton>(main, "Result_But")->click();
        // Closing the main window ends ShowWind. The call returns 1 because the rows were stored
        // again during it.
        main->close();
    });
    EXPECT_EQ(showWind(folder, Examinee(7)), 1);
    // One entry for each opening of the results window, in order: empty before the store and the
    // fixed clock's date after it.
    EXPECT_EQ(dates, (QStringList{QString(), QStringLiteral("5 марта 2003")}));
}

// After a sub-window closes, the main window is active again with the keyboard focus inside, so Esc closes it
// without a click.
TEST(ColvaneShowWind, TheMainWindowTakesTheKeysAgainWhenASubWindowCloses)
{
    LibraryFolder folder;
    folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    QObject context;
    whenModal(&context, QStringLiteral("MainColvane_Form"), [&](QWidget* main) {
        // Each button is paired with the object name of the window it opens, so the script below
        // can close that window as soon as it comes up.
        const std::pair<const char*, const char*> subWindows[] = {{"Result_But", "Result_Form"},
                                                                  {"InputBlank_But", "Blank_Form"}};
        for (const auto& [button, window] : subWindows) {
            // The sub-window closes itself at once. The test only cares about where the keyboard
            // goes afterwards.
            whenModal(&context, QLatin1String(window), [](QWidget* sub) { sub->close(); });
            child<QPushButton>(main, button)->click();
            // Activation can arrive later than the close, so the check waits for it instead of
            // testing right away.
            EXPECT_TRUE(QTest::qWaitFor([main] { return dovrel::test::hasKeyboard(main); })) << button;
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && focus->window() == main) << button;
        }
        // Esc is sent to the focus widget when there is one, so it reaches the main window the
        // same way a user's key press would.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, Qt::Key_Escape);
        // If Esc did not close the window, it is closed here so that ShowWind returns instead of
        // blocking the test run.
        if (main->isVisible()) {
            ADD_FAILURE() << "Esc did not reach the main window";
            main->close();
        }
    });
    // Only sub-windows were opened and closed, with nothing stored, so the call reports 0.
    EXPECT_EQ(showWind(folder, Examinee(7)), 0);
}

TEST(ColvaneShowWind, WithoutTheModuleFolderTheModuleGoesNoFurther)
{
    // A bare program folder with no DB/Colvane folder, unlike LibraryFolder, which provides one.
    TempProgramFolder folder;
    folder.copyFromDist(QStringLiteral("Colvane.so"));
    ScriptedDialogs dialogs;
    QObject context;
    // The script fails the test if the main window opens anyway, then closes it so the call can
    // still return.
    whenModal(
        &context, QStringLiteral("MainColvane_Form"),
        [](QWidget* main) {
            ADD_FAILURE() << "the window opened";
            main->close();
        },
        5);
    EXPECT_EQ(showWind(folder, Examinee(7)), 0);
    // Exactly one message box appears, with the error title and icon, and then the module stops.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Colvane\\!"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка"));
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
    // The module reports the missing folder but does not create it.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("DB/Colvane"))));
}

TEST(ColvaneExportToExcel, WritesTheLevelsOfTheDatabasesTestedExaminees)
{
    LibraryFolder folder;
    dovrel::test::createShellDatabase();
    // A second examinee database is added so the test can check that the export keeps to the
    // database it is given.
    const int db = dovrel::test::addExamineeDatabase(QStringLiteral("Приём"));
    const int other = dovrel::test::addExamineeDatabase(QStringLiteral("Другая"));
    const QString colvane = QStringLiteral("COLVANE");
    const int a = dovrel::test::addExaminee(
        {db, QStringLiteral("Орлова Мария"), 29, QStringLiteral("Ж"), {}, {{colvane, QDate(2003, 3, 5)}}});
    // An examinee in the exported database without a COLVANE test date. It must not show up in the
    // workbook.
    dovrel::test::addExaminee({db, QStringLiteral("Не тестирована"), 30, QStringLiteral("Ж"), {}, {}});
    dovrel::test::addExaminee(
        {other, QStringLiteral("Чужая база"), 31, QStringLiteral("М"), {}, {{colvane, QDate(2003, 3, 5)}}});
    const int b = dovrel::test::addExaminee(
        {db, QStringLiteral("Седов Пётр"), 52, QStringLiteral("М"), {}, {{colvane, QDate(2004, 1, 2)}}});
    // Rankings are stored under the ids the shell database gave out, which links the two
    // databases.
    folder.storeRaw(a, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    folder.storeRaw(b, QStringLiteral("7/0/6/1/5/2/4/3"), QStringLiteral("7/0/6/1/5/2/4/3"));

    ScriptedDialogs dialogs;
    // The export runs silently: it returns 1 and shows no message box.
    EXPECT_EQ(exportToExcel(folder, db, QStringLiteral("Приём")), 1);
    EXPECT_TRUE(dialogs.shown.empty());
    // Exactly one workbook is written to the temporary folder.
    const QStringList books = folder.tempFiles(QStringLiteral("*.xlsx"));
    ASSERT_EQ(books.size(), 1);
    const QJsonObject dump = dumpWorkbook(books[0]);
    const auto value = [&](const char* address) {
        return dumpCell(dump, QString::fromLatin1(address))[QStringLiteral("value")].toVariant();
    };
    // Cell B3 holds the name passed to the export. Examinee rows start at row 8, in the order they
    // were added.
    EXPECT_EQ(value("B3").toString(), QStringLiteral("Приём"));
    EXPECT_EQ(value("B8").toString(), QStringLiteral("Орлова Мария"));
    EXPECT_EQ(value("G8").toInt(), 1);
    EXPECT_EQ(value("B9").toString(), QStringLiteral("Седов Пётр"));
    EXPECT_EQ(value("G9").toInt(), 7);
    EXPECT_EQ(value("H9").toInt(), 2);
    // Only the two tested examinees of this database are written: row 10 is empty, so the untested
    // one and the one from the other database were both left out.
    EXPECT_TRUE(dumpCell(dump, QStringLiteral("B10")).isEmpty());
}

TEST(ColvaneExportToExcel, WithoutTheModuleFolderNoWorkbookIsWritten)
{
    ExportFolder folder;
    folder.copyFromDist(QStringLiteral("Colvane.so"));
    // Removing the module folder from an ExportFolder gives the same missing-folder state as in
    // the ShowWind test above.
    QDir(folder.file(QStringLiteral("DB/Colvane"))).removeRecursively();
    ScriptedDialogs dialogs;
    // Unlike ShowWind, which returns 0 here, the export still returns 1 after reporting the
    // missing folder.
    EXPECT_EQ(exportToExcel(folder, 1, QStringLiteral("База")), 1);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Colvane\\!")});
    // No workbook is written.
    EXPECT_TRUE(folder.tempFiles(QStringLiteral("*.xlsx")).isEmpty());
}

// Which examinees hold a stored ranking, for the shell's dating of results at start: one answer per examinee asked
// about, and asking makes no database.
TEST(ColvaneStoredResults, TellsWhichExamineesHoldARanking)
{
    LibraryFolder folder;
    const std::vector<int32_t> ids{7, 8, 9};
    // Every slot starts at 9, so the check below shows that each answer was really written.
    std::vector<uint8_t> stored(ids.size(), 9);
    EXPECT_EQ(library(folder).storedResults(ids, stored), 1);
    EXPECT_EQ(stored, (std::vector<uint8_t>{0, 0, 0}));
    // Asking about examinees must not create the module's answer database as a side effect.
    EXPECT_FALSE(dovrel::test::answersMade(QStringLiteral("Colvane")));

    folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("7/0/6/1/5/2/4/3"));
    // A row whose ranking texts are empty counts as not stored: id 8 answers 0, just like id 9,
    // which has no row at all.
    folder.storeRaw(8, QString(), QString()); // a row without a ranking
    EXPECT_EQ(library(folder).storedResults(ids, stored), 1);
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 0, 0}));

    // A call it cannot answer leaves the answers alone.
    EXPECT_EQ(library(folder).call<StoredResultsFunction>(
                  "StoredResults",
                  [&](StoredResultsFunction storedResults) { return storedResults(ids.data(), -1, stored.data()); }),
              0);
    // The call with a negative count returned 0, and the answers from the previous call are still
    // in place.
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 0, 0}));
}

// Another program holds the module database: storing the ranking fails with the Russian message, the entry window
// stays open with what was typed, and nothing counts as stored.
TEST(ColvaneShowWind, ALockedModuleDatabaseIsReportedInRussian)
{
    // The lock below is a lock on a file, which does not apply when the tests run against a
    // server.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "a lock on the file; a server's lock waits are tested with the database layer";
    LibraryFolder folder;
    TColvane_Data{}; // the answer table, as a previous call left it
    // The lock is held for the whole ShowWind call, so the store triggered by OK fails.
    dovrel::test::HeldLock lock(folder.file(QStringLiteral("DB/Colvane/user.db")));
    ScriptedDialogs dialogs;
    QObject context;
    whenModal(&context, QStringLiteral("MainColvane_Form"), [&](QWidget* main) {
        whenModal(&context, QStringLiteral("Blank_Form"), [](QWidget* blank) {
            fillRows(blank, "34251607", "70615243");
            child<QPushButton>(blank, "Ok_But")->click();
            // When the store fails, the entry window stays open with the typed rows. Cancel then
            // closes it.
            EXPECT_TRUE(blank->isVisible());
            child<QPushButton>(blank, "Cancel_But")->click();
        });
        child<QPushButton>(main, "InputBlank_But")->click();
        child<QPushButton>(main, "Exit_Button")->click();
    });
    EXPECT_EQ(showWind(folder, Examinee(7)), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("База данных занята другой программой. Подождите немного и повторите попытку."));
    // The box is marked as unforeseen, not as an ordinary input error.
    EXPECT_TRUE(dialogs.last().unforeseen);
    // The lock is released first so that the check below can read the database file.
    lock.release();
    EXPECT_FALSE(folder.hasRow(7));
}
