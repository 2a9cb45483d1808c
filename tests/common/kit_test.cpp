// The parts every module's data and export code stands on.
#include "Dialogs.h"
#include "ModuleCall.h"
#include "ModuleDatabase.h"
#include "SchemaUpgrade.h"
#include "SheetModel.h"
#include "TestSupport.h"
#include "Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dovrel;

namespace {

// Returns a migration that creates the single Numbers table and ignores its int argument.
ModuleDatabase::Migration numbersTable()
{
    return [](Connection& db, int) { db.exec(QStringLiteral("CREATE TABLE Numbers (N INTEGER)")); };
}

} // namespace

// statement() caches by SQL text and returns the same object for the same query. The second step
// yielding 1 again shows that it resets the statement before handing it out, rather than
// continuing from row 2.
TEST(ModuleDatabase, AStatementIsPreparedOnceAndStartsAfreshOnEveryUse)
{
    test::TempProgramFolder folder;
    // The module folder DB/Kit must exist before the database is opened.
    QDir(folder.path()).mkpath(QStringLiteral("DB/Kit"));
    ModuleDatabase db(QStringLiteral("Kit"), 1, numbersTable(), ModuleDatabase::Content::WhenRead);
    db.connection().exec(QStringLiteral("INSERT INTO Numbers VALUES (1), (2)"));
    const QString sql = QStringLiteral("SELECT N FROM Numbers ORDER BY N");
    Statement& first = db.statement(sql);
    ASSERT_TRUE(first.executeStep());
    EXPECT_EQ(first.getColumn(0).getInt(), 1);
    Statement& again = db.statement(sql);
    EXPECT_EQ(&again, &first);
    ASSERT_TRUE(again.executeStep());
    EXPECT_EQ(again.getColumn(0).getInt(), 1) << "not reset for its next use";
}

// A missing folder is reported as FolderMissing, with a backslash-style path in the message, and
// the constructor does not create the folder. requireDbFolder reports a missing DB folder in the
// same style.
TEST(ModuleDatabase, MissingFoldersAreToldInOneStyleAndNothingIsMade)
{
    test::TempProgramFolder folder; // DB/ without a module folder
    try {
        ModuleDatabase db(QStringLiteral("Kit"), 1, numbersTable());
        FAIL() << "opened without its folder";
    } catch (const FolderMissing& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Kit\\!"));
    }
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("DB/Kit"))).exists());
    ASSERT_TRUE(QDir(folder.file(QStringLiteral("DB"))).removeRecursively());
    try {
        requireDbFolder();
        FAIL() << "no DB folder went unnoticed";
    } catch (const FolderMissing& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\!"));
    }
}

// addPicture writes the picture to a file under TMPDIR and removes it both when it succeeds and
// when it throws. Pointing TMPDIR at an empty folder for this scope makes "nothing left" a check
// for an empty folder.
TEST(Workbook, ThePicturesFileIsGoneOnEveryPath)
{
    test::TempProgramFolder folder;
    // The template is copied into the program folder so that programPath resolves it.
    folder.copyFromDist(QStringLiteral("Templates/Quindar.json"));
    QTemporaryDir temp;
    const test::ScopedEnvironment tmpdir("TMPDIR", temp.path());
    QImage chart(40, 30, QImage::Format_RGB32);
    chart.fill(Qt::white);

    ToExcel excel;
    excel.connect();
    excel.addWorkbook(programPath(QStringLiteral("Templates/Quindar.json")));
    addPicture(excel, chart, QStringLiteral("TmpCtQuindar.png"));
    EXPECT_EQ(excel.worksheet().model().pictures().size(), 1u);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    excel.disconnect();

    // A workbook without the macro: the failure passes on, and the file goes all the same.
    excel.connect();
    excel.addBlankWorkbook();
    // A blank workbook lacks the macro, so addPicture throws SpreadsheetError, yet the temporary
    // folder is still empty.
    EXPECT_THROW(addPicture(excel, chart, QStringLiteral("TmpCtQuindar.png")), SpreadsheetError);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    excel.disconnect();
}

// moduleCall returns true when the work ends normally. A call made inside another returns false
// without running its work, and objects queued with deleteLater inside the call are gone once it
// returns.
TEST(ModuleCall, RefusesANestedCallAndLeavesNoDeferredDeleteBehind)
{
    QPointer<QObject> later;
    bool nestedRan = false;
    // Starts true so that false can only come from the refused nested call.
    bool nestedDone = true;
    EXPECT_TRUE(moduleCall([&] {
        later = new QObject;
        later->deleteLater();
        nestedDone = moduleCall([&] { nestedRan = true; });
    }));
    EXPECT_FALSE(nestedDone);
    EXPECT_FALSE(nestedRan);
    EXPECT_TRUE(later.isNull()) << "an object deleted later outlived the call";
    EXPECT_TRUE(moduleCall([] {})) << "the next call is refused";
}

// Each failure makes moduleCall return false and show exactly one box. FolderMissing keeps its own
// message under the title "Ошибка"; a std exception and a thrown int are both marked unforeseen.
// Deferred deletes are still flushed, and the next call runs.
TEST(ModuleCall, AFailureBecomesItsBoxAndTheNextCallRuns)
{
    struct Case {
        std::function<void()> work;
        QString text;
        bool unforeseen;
    };
    // The expected text is taken from a FolderMissing object so that it matches the message
    // exactly.
    const QString missing = FolderMissing(QStringLiteral("Kit")).message();
    const std::vector<Case> cases{
        {[] { throw FolderMissing(QStringLiteral("Kit")); }, missing, false},
        {[] { throw std::runtime_error("disk on fire"); }, {}, true},
        {[] { throw 42; }, {}, true},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        QPointer<QObject> later;
        EXPECT_FALSE(moduleCall([&] {
            later = new QObject;
            later->deleteLater();
            c.work();
        }));
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(dialogs.last().unforeseen, c.unforeseen);
        if (!c.unforeseen) {
            EXPECT_EQ(dialogs.last().text, c.text);
            EXPECT_EQ(dialogs.last().title, QStringLiteral("Ошибка"));
        }
        EXPECT_TRUE(later.isNull());
        EXPECT_TRUE(moduleCall([] {}));
    }
}

// SchemaUpgradeNeeded turns into a question whose default answer is No. On No the work runs once
// and the call fails. On Yes the database joins the approved list in the application property and
// the work runs a second time, now passing.
TEST(ModuleCall, AnOlderServerSchemaIsUpgradedOnlyWhenTheUserAgreesAndTheWorkIsDoneAgain)
{
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        ScriptedDialogs dialogs;
        dialogs.answer(answer);
        // Each pass uses its own database name, so an approval stored in the application property
        // cannot satisfy the other pass.
        const QString database = QStringLiteral("server.practice.lan:5432/kit%1").arg(int(answer));
        int runs = 0;
        const bool done = moduleCall([&] {
            // The module's database refuses to upgrade until the upgrade is approved.
            ++runs;
            // The approved list is read from the application's SchemaUpgradeProperty, as a module
            // database would check it.
            if (!qApp->property(SchemaUpgradeProperty).toStringList().contains(database))
                throw SchemaUpgradeNeeded(QStringLiteral("Схема на сервере старее модуля."), database);
        });
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().icon, BoxIcon::Question);
        EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
        EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Схема на сервере старее модуля.")));
        EXPECT_EQ(done, answer == BoxAnswer::Yes);
        EXPECT_EQ(runs, answer == BoxAnswer::Yes ? 2 : 1);
    }
}
