// Both workbooks, made through Quindar.so as the shell calls it and read back with openpyxl.
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Modal.h"
#include "ModuleHarness.h"
#include "QuindarFixture.h"
#include "Report_Unit.h"

#include "Dialogs.h"
#include "ShellFixture.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace quindar::test;
using dovrel::test::ExamineeRow;

namespace {

// Name of the main examinee database. The title cell B3 must show it.
const QString kDatabase = QStringLiteral("Приёмная комиссия");

// Each test gets a program folder with the module and its templates. TMPDIR points at a new
// temporary folder, where the shown workbook and any temporary picture can be counted. Two
// examinee databases exist, so examinees of the other one must stay out of an export.
class QuindarExport : public ::testing::Test {
protected:
    QuindarExport()
    {
        copyModule(folder);
        folder.copyFromDist(QStringLiteral("Templates"));
        // The shown workbook is written below TMPDIR; the viewer does nothing.
        folder.writeFile(QStringLiteral("Dovrel.ini"), "[General]\nSpreadsheetViewer=/bin/true\n");
        // Saved so the destructor can put TMPDIR back after the test.
        previousTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        dovrel::test::createShellDatabase();
        dbId = dovrel::test::addExamineeDatabase(kDatabase);
        otherDbId = dovrel::test::addExamineeDatabase(QStringLiteral("Другая"));
    }
    ~QuindarExport() override
    {
        // qgetenv gives an empty array both when TMPDIR was unset and when it was set to empty.
        // Both cases end with TMPDIR removed.
        if (previousTemp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp_);
    }

    // An examinee of the database; tested when `tested` is valid.
    int add(const QString& fio, int age, const QString& sex, const QString& group, const QDate& tested, int db = 0)
    {
        ExamineeRow row;
        // 0 means the fixture's main database.
        row.dbId = db ? db : dbId;
        row.fio = fio;
        row.age = age;
        row.sex = sex;
        row.group = group;
        // Only a valid date records a QUINDAR test. Examinees without one count as untested, and
        // the exports below leave them out.
        if (tested.isValid())
            row.dates[QStringLiteral("QUINDAR")] = tested;
        return dovrel::test::addExaminee(row);
    }

    QStringList tempFiles(const QString& pattern) const
    {
        QStringList found;
        // Searches the temporary folder and its subfolders, so files written one level down are
        // found too.
        QDirIterator it(temp.path(), {pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // Worksheet 1 of the one workbook shown.
    QJsonObject shownSheet(const QString& range)
    {
        const QStringList books = tempFiles(QStringLiteral("*.xlsx"));
        // Exactly one workbook must have been shown. Otherwise an empty object is returned, and
        // every later cell reads as undefined.
        EXPECT_EQ(books.size(), 1) << books.join(' ').toStdString();
        if (books.size() != 1)
            return {};
        // The Python script dumps the range as JSON. The first entry of "sheets" holds "cells",
        // keyed by cell name, and "images".
        const QByteArray out =
            dovrel::test::runPython(dovrel::test::sourceFolder() + QStringLiteral("/tests/support/xlsx_dump.py"),
                                    {books.first(), QStringLiteral("--range"), range});
        return QJsonDocument::fromJson(out).object().value("sheets").toArray().first().toObject();
    }

    dovrel::test::TempProgramFolder folder;
    QTemporaryDir temp;
    dovrel::ScriptedDialogs dialogs;
    // Fixes the time the workbook prints. B4 must hold that date and time, followed by a space.
    dovrel::test::FixedClock clock{QDateTime(QDate(2024, 4, 9), QTime(10, 30))};
    dovrel::test::ModalScript script;
    // Wraps the built Quindar.so from the program path. The tests call exportToExcel and showWind
    // through it.
    dovrel::test::ModuleHarness module{dovrel::programPath(QStringLiteral("Quindar.so"))};
    int dbId = 0;
    int otherDbId = 0;

private:
    QByteArray previousTemp_;
};

QJsonValue value(const QJsonObject& sheet, const QString& cell)
{
    // A cell missing from the dump gives an undefined value, which the tests accept as an empty
    // cell.
    return sheet.value("cells").toObject().value(cell).toObject().value("value");
}

QString type(const QJsonObject& sheet, const QString& cell)
{
    // The dump's type letter: "n" for a number and "d" for a date in the checks below.
    return sheet.value("cells").toObject().value(cell).toObject().value("type").toString();
}

QJsonObject format(const QJsonObject& sheet, const QString& cell)
{
    // Everything the dump says about a cell apart from its value and type, so two cells can be
    // compared for formatting alone.
    QJsonObject f = sheet.value("cells").toObject().value(cell).toObject();
    f.remove("value");
    f.remove("type");
    return f;
}

QString column(int index) // 1 = A
{
    // One letter only, so it covers columns 1 to 26. column(7) is G, and column(22) is V, the last
    // sten column.
    return QString(QChar(u'A' + index - 1));
}

// The primary stens the module's chain gives for a stored row.
quindar::Stens stensOf(const quindar::UserRow& row, const QString& sex, int age)
{
    quindar::TQuindar_Data data;
    quindar::ExamineeScores scores;
    // false asks for primary stens only, so these expected values need no second-order norms and
    // are computed apart from the workbook.
    quindar::ScoreExaminee(data, row, sex, age, false, scores);
    return scores.stens;
}

QString answers(int seed)
{
    QString s;
    // Deterministic answers from 1 to 3. For seed 5, i = 0 gives '1', and i = 1 gives '1' + (5 +
    // 0) % 3, which is '3'.
    for (int i = 0; i < 187; ++i)
        s += QChar(u'1' + (i * seed + i / 7) % 3);
    return s;
}

} // namespace

TEST_F(QuindarExport, OneExamineeFillsRowEightWithoutFillingDown)
{
    const int id = add(QStringLiteral("Андреев Олег Петрович"), 30, QStringLiteral("М"), QStringLiteral("Группа 1"),
                       QDate(2024, 3, 1));
    add(QStringLiteral("Не тестирован"), 30, QStringLiteral("М"), QString(), QDate());
    add(QStringLiteral("Из другой базы"), 30, QStringLiteral("М"), QString(), QDate(2024, 3, 1), otherDbId);
    // The fields are the examinee id, the answers, the stored raw scores and the form.
    const quindar::UserRow row{id, answers(5), QString(), 0};
    storeUserRow(row);

    // The call returns 1 here and in the failing tests alike, so success is judged by the dialogs
    // and the workbook.
    EXPECT_EQ(module.exportToExcel(dbId, kDatabase), 1);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(' ').toStdString();
    // A1:V12 covers the title rows and columns G to V, which hold the 16 stens.
    const QJsonObject sheet = shownSheet(QStringLiteral("A1:V12"));
    EXPECT_EQ(value(sheet, "B3").toString(), kDatabase);
    EXPECT_EQ(value(sheet, "B4").toString(), QStringLiteral("9 апреля 2024, 10:30 "));
    EXPECT_EQ(value(sheet, "B8").toString(), QStringLiteral("Андреев Олег Петрович"));
    EXPECT_EQ(value(sheet, "C8").toInt(), 30);
    EXPECT_EQ(type(sheet, "C8"), QStringLiteral("n"));
    EXPECT_EQ(value(sheet, "D8").toString(), QStringLiteral("М"));
    EXPECT_EQ(value(sheet, "E8").toString(), QStringLiteral("Группа 1"));
    EXPECT_EQ(type(sheet, "F8"), QStringLiteral("d"));
    EXPECT_TRUE(value(sheet, "F8").toString().startsWith(QStringLiteral("2024-03-01")));
    const quindar::Stens stens = stensOf(row, QStringLiteral("М"), 30);
    for (int i = 0; i < 16; ++i) {
        // Columns G to V hold factors 1 to 16 as numbers.
        EXPECT_EQ(value(sheet, column(7 + i) + "8").toInt(), stens[i]) << i;
        EXPECT_EQ(type(sheet, column(7 + i) + "8"), QStringLiteral("n"));
    }
    // Row 9 is neither filled nor formatted like the model row.
    EXPECT_TRUE(value(sheet, "B9").isUndefined() || value(sheet, "B9").isNull());
    // With a single examinee, the model row's formatting is not copied down into row 9.
    EXPECT_NE(format(sheet, "G9"), format(sheet, "G8"));
}

TEST_F(QuindarExport, ThreeExamineesInShellOrderWithTheModelRowFilledDown)
{
    dovrel::test::RussianNumbers russian; // as on a psychologist's desktop: the XML still has dots
    // Examinees appear in the order they were added, whether or not they have module data.
    const int first = add(QStringLiteral("Борисова Елена"), 45, QStringLiteral("Ж"), QString(), QDate(2024, 1, 10));
    add(QStringLiteral("Без данных модуля"), 20, QStringLiteral("М"), QStringLiteral("Группа 2"), QDate(2024, 1, 11));
    add(QStringLiteral("Не тестирован"), 30, QStringLiteral("М"), QString(), QDate());
    const int third = add(QStringLiteral("Волков Иван"), 17, QStringLiteral("М"), QString(), QDate(2024, 1, 12));
    // Only stored raw scores, 12 on each scale, so this examinee's stens come from decoding them.
    const quindar::UserRow a{first, QString(), QStringList(18, QStringLiteral("12")).join('-'), 0};
    // Answers are present, so the "1-1" raw string, which would not decode, is never read and the
    // export goes through.
    const quindar::UserRow c{third, answers(2), QStringLiteral("1-1"), 1};
    storeUserRow(a, true);
    storeUserRow(c);

    EXPECT_EQ(module.exportToExcel(dbId, kDatabase), 1);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(' ').toStdString();
    const QJsonObject sheet = shownSheet(QStringLiteral("A1:V12"));
    EXPECT_EQ(value(sheet, "B8").toString(), QStringLiteral("Борисова Елена"));
    EXPECT_EQ(value(sheet, "B9").toString(), QStringLiteral("Без данных модуля"));
    EXPECT_EQ(value(sheet, "B10").toString(), QStringLiteral("Волков Иван"));
    EXPECT_TRUE(value(sheet, "B11").isUndefined() || value(sheet, "B11").isNull());
    const quindar::Stens stensA = stensOf(a, QStringLiteral("Ж"), 45);
    const quindar::Stens stensC = stensOf(c, QStringLiteral("М"), 17);
    for (int i = 0; i < 16; ++i) {
        const QString col = column(7 + i);
        EXPECT_EQ(value(sheet, col + "8").toInt(), stensA[i]);
        // The examinee without module data gets empty sten cells.
        EXPECT_TRUE(value(sheet, col + "9").isNull() || value(sheet, col + "9").isUndefined()) << i;
        EXPECT_EQ(value(sheet, col + "10").toInt(), stensC[i]);
    }
    // The examinee without stored data keeps the particulars and the date.
    EXPECT_EQ(value(sheet, "C9").toInt(), 20);
    EXPECT_EQ(value(sheet, "E9").toString(), QStringLiteral("Группа 2"));
    EXPECT_TRUE(value(sheet, "F9").toString().startsWith(QStringLiteral("2024-01-11")));
    // Every data row has the model row's formats.
    for (const char* c : {"B", "C", "F", "G", "V"})
        for (const char* r : {"9", "10"})
            EXPECT_EQ(format(sheet, QString(c) + r), format(sheet, QString(c) + "8")) << c << r;
}

TEST_F(QuindarExport, AnExamineeOutsideTheNormsStopsTheWholeExport)
{
    const int ok = add(QStringLiteral("Годится"), 30, QStringLiteral("М"), QString(), QDate(2024, 1, 10));
    // Age 15 with sex Ж falls in no norm group.
    const int old = add(QStringLiteral("Вне норм"), 15, QStringLiteral("Ж"), QString(), QDate(2024, 1, 10));
    storeUserRow({ok, answers(1), QString(), 0});
    storeUserRow({old, answers(1), QString(), 0});
    // The first examinee would score, yet no workbook is written: a refusal for any one examinee
    // ends the export.
    EXPECT_EQ(module.exportToExcel(dbId, kDatabase), 1);
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"Не корректный возраст или пол!", "Ошибка в расчетах! Дальнейшее продолжение невозможно!"}));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Ошибка расчета"));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Ошибка в расчетах!"));
    EXPECT_TRUE(tempFiles(QStringLiteral("*.xlsx")).isEmpty());
}

// The research data holds every tested examinee with a stored result. One outside the norms keeps the raw scores
// without stens and nothing is said: the workbook's refusal would hold back the data of all the others.
TEST_F(QuindarExport, ResearchDataKeepsTheRawScoresOfAnExamineeOutsideTheNorms)
{
    const int ok = add(QStringLiteral("Годится"), 30, QStringLiteral("М"), QString(), QDate(2024, 1, 10));
    const int young = add(QStringLiteral("Вне норм"), 15, QStringLiteral("Ж"), QString(), QDate(2024, 1, 10));
    const int untested = add(QStringLiteral("Без даты"), 30, QStringLiteral("М"), QString(), QDate());
    // The untested examinee also has a stored row, but without a test date it is not collected.
    for (int id : {ok, young, untested})
        storeUserRow({id, answers(1), QString(), 0});
    quindar::TQuindar_Data data;
    // The empty callback lets the collection run to its end.
    const auto collected = quindar::CollectResearchData(data, dbId, {});
    ASSERT_TRUE(collected);
    EXPECT_TRUE(collected->test.demonstrationContent);
    ASSERT_EQ(collected->results.size(), 2u);
    const auto& scored = collected->results[0];
    const auto& unscored = collected->results[1];
    EXPECT_EQ(scored.examineeId, ok);
    EXPECT_EQ(unscored.examineeId, young);
    // Each examinee has 38 values, and the first 18 are raw scores.
    ASSERT_EQ(scored.values.size(), 38u);
    ASSERT_EQ(unscored.values.size(), 38u);
    for (std::size_t i = 0; i < 38; ++i) {
        EXPECT_FALSE(std::isnan(scored.values[i])) << i;
        if (i < 18) {
            // Raw scores do not depend on the norms, so both examinees with answers(1) match.
            EXPECT_EQ(unscored.values[i], scored.values[i]) << "the same answers, the same raw score " << i;
        } else {
            // Every value past the raw scores stays NaN when no norm group is found.
            EXPECT_TRUE(std::isnan(unscored.values[i])) << i;
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // A callback returning false makes the collection give nothing.
    EXPECT_FALSE(quindar::CollectResearchData(data, dbId, [](int, int) { return false; }));
}

TEST_F(QuindarExport, ADatabaseWithoutTestedExamineesGivesTheTitledSheet)
{
    add(QStringLiteral("Не тестирован"), 30, QStringLiteral("М"), QString(), QDate());
    EXPECT_EQ(module.exportToExcel(dbId, kDatabase), 1);
    EXPECT_TRUE(dialogs.shown.empty());
    // Only the title and header rows come out: B7 holds the column header, and row 8 stays empty.
    const QJsonObject sheet = shownSheet(QStringLiteral("A1:V9"));
    EXPECT_EQ(value(sheet, "B3").toString(), kDatabase);
    EXPECT_EQ(value(sheet, "B7").toString(), QStringLiteral("ФИО"));
    for (const char* c : {"B8", "G8", "B9"})
        EXPECT_TRUE(value(sheet, c).isNull() || value(sheet, c).isUndefined()) << c;
}

TEST_F(QuindarExport, FailuresOfTheWorkbookOrTheDataAreReportedWithoutAWorkbook)
{
    const int id = add(QStringLiteral("Порча Данных"), 30, QStringLiteral("М"), QString(), QDate(2024, 1, 10));
    // "12x" is refused at answer 3, and the unforeseen dialog names the examinee.
    storeUserRow({id, QStringLiteral("12x"), QString(), 0});
    EXPECT_EQ(module.exportToExcel(dbId, kDatabase), 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Порча Данных"))) << dialogs.last().text.toStdString();

    // Valid answers again, so the missing template is the only failure.
    storeUserRow({id, answers(3), QString(), 0});
    // Without this template the export stops with an unforeseen dialog and leaves no workbook.
    QFile::remove(folder.file(QStringLiteral("Templates/Quindar_DB.json")));
    EXPECT_EQ(module.exportToExcel(dbId, kDatabase), 1);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_TRUE(tempFiles(QStringLiteral("*.xlsx")).isEmpty());
}

TEST_F(QuindarExport, DamagedStoredValuesStopTheExportNamingTheExaminee)
{
    // Values of the wrong type or with a NUL inside, as another program can leave them in a file; a server's typed
    // columns refuse them.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "a server stores no such damage";
    const QString nul(QChar(0));
    const QString raw = QStringList(18, QStringLiteral("5")).join('-');
    // A stored row, then one stored value set to an SQL expression: in the module's answer table or in the shell's.
    const auto stored = [&](const QString& blank, const QString& balls) {
        return [=](int id) { storeUserRow({id, blank, balls, 0}); };
    };
    // Returns a step that stores valid answers, then rewrites one column with the SQL expression.
    // Table "USER" is the shell's examinee table. Any other name means the module's answer
    // database, keyed by User_ID.
    const auto damaged = [&](const char* table, const char* column, const char* value) {
        return [=](int id) {
            storeUserRow({id, answers(2), {}, 0});
            if (QByteArray(table) == "USER")
                dovrel::test::damageExaminee(id, QString::fromLatin1(column), QString::fromLatin1(value));
            else
                dovrel::test::damageStoredValue(dovrel::userDatabasePath(QStringLiteral("Quindar")),
                                                QString::fromLatin1(table), QString::fromLatin1(column),
                                                QStringLiteral("User_ID"), id, QString::fromLatin1(value));
        };
    };
    const struct {
        const char* what;
        std::function<void(int id)> damage;
        const char* fault; // a piece of the message
    } cases[] = {
        // Read as a C string, this was scored as the ten answers before the NUL.
        {"answers with a NUL", stored(QString(10, QLatin1Char('1')) + nul + QString(176, QLatin1Char('1')), {}),
         "утверждения 11 стоит «�»"},
        {"answers with a NUL after the last item", stored(answers(2) + nul, {}), "утверждение 187"},
        {"raw scores with a NUL tail", stored({}, raw + nul + QStringLiteral("-9")), "сырые баллы"},
        {"answers not UTF-8", damaged("User", "Blank_Data", "Blank_Data || x'FF'"), "утверждение 187 стоит «�»"},
        {"form not a number", damaged("User", "TypeForm", "'Б'"), "форма опросника"},
        {"age not a number", damaged("USER", "AGE", "'abc'"), "Возраст"},
        {"age not whole", damaged("USER", "AGE", "30.7"), "«30.7»"},
        {"age beyond any", damaged("USER", "AGE", "1099511627776"), "«1099511627776»"},
        {"sex with a NUL: once the men's norms", damaged("USER", "SEX", "CAST(x'D09C00D096' AS TEXT)"), "Пол"},
    };
    for (const auto& c : cases) {
        // Each case gets its own database, so damage left by an earlier case cannot reach a later
        // export.
        const int db = dovrel::test::addExamineeDatabase(QString::fromUtf8(c.what));
        const int id = add(QStringLiteral("Порча Данных"), 30, QStringLiteral("М"), QString(), QDate(2024, 1, 10), db);
        c.damage(id);
        // Cleared so the count below covers this case's dialog only.
        dialogs.shown.clear();
        EXPECT_EQ(module.exportToExcel(db, QString::fromUtf8(c.what)), 1);
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        const QString said = dialogs.last().text;
        // The message must quote the examinee's name in «» and name the fault, and no workbook may
        // be left.
        EXPECT_TRUE(said.contains(QStringLiteral("«Порча Данных»"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.fault))) << said.toStdString();
        EXPECT_TRUE(tempFiles(QStringLiteral("*.xlsx")).isEmpty()) << c.what;
    }
}

TEST_F(QuindarExport, TheExamineeSheetHoldsWhatTheResultsWindowShows)
{
    dovrel::test::RussianNumbers russian; // as on a psychologist's desktop: the XML still has dots
    storeUserRow({1, answers(4), QString(), 0});
    Examinee e;
    // The test date is passed as text and must reach B9 as it stands.
    e.testDate = "5 марта 2003";
    QStringList raw, stens, second;
    QSize page;
    // The main window opens the results window. The results window reads its three grids and the
    // current page size, exports, then closes. A second step then exits the main window.
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); }).on("Result_Form", [&](QWidget* w) {
        auto read = [w](const char* grid) {
            QStringList values;
            auto* g = child<QTableWidget>(w, grid);
            for (int i = 0; i < g->columnCount(); ++i)
                values << g->item(0, i)->text();
            return values;
        };
        raw = read("Balls_Grid");
        stens = read("Sten_Grid");
        second = read("StenSecond_Grid");
        // The embedded picture must match this page size.
        page = child<QTabWidget>(w, "Res_PageControl")->currentWidget()->size();
        click(w, "Excel_But"); // from the tables: the chart's tab was never opened
        click(w, "Close_But");
    });
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Exit_Button"); });
    script.start();
    // showWind returns 0 after the scripted exit, and every scripted step must have run.
    EXPECT_EQ(module.showWind(e.params()), 0);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(' ').toStdString();

    const QJsonObject sheet = shownSheet(QStringLiteral("A1:S22"));
    EXPECT_EQ(value(sheet, "B5").toString(), QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(value(sheet, "B6").toString(), QStringLiteral("Группа 1"));
    EXPECT_EQ(value(sheet, "B7").toString(), QStringLiteral("Ж")); // the code, not "Женский"
    EXPECT_EQ(value(sheet, "B8").toInt(), 30);
    EXPECT_EQ(type(sheet, "B8"), QStringLiteral("n"));
    EXPECT_EQ(value(sheet, "B9").toString(), QStringLiteral("5 марта 2003"));
    ASSERT_EQ(raw.size(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(QString::number(value(sheet, column(2 + i) + "13").toInt()), raw[i]) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(QString::number(value(sheet, column(2 + i) + "17").toInt()), stens[i]) << i;
    // The four second-order stens sit in row 21, columns B to E.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QString::number(value(sheet, column(2 + i) + "21").toInt()), second[i]) << i;
    // Raw scores fill the 18 columns B to S, and T13 stays empty.
    EXPECT_TRUE(value(sheet, "T13").isUndefined() || value(sheet, "T13").isNull());

    const QJsonArray images = sheet.value("images").toArray();
    ASSERT_EQ(images.size(), 1);
    // The picture is anchored at A24 and keeps the page's pixel size.
    EXPECT_EQ(images[0].toObject().value("from").toString(), QStringLiteral("A24"));
    EXPECT_EQ(images[0].toObject().value("imageWidth").toInt(), page.width());
    EXPECT_EQ(images[0].toObject().value("imageHeight").toInt(), page.height());
    // The picture was temporary: nothing but the workbook is left, and nothing was put into the program folder.
    EXPECT_EQ(tempFiles(QStringLiteral("*")), tempFiles(QStringLiteral("*.xlsx")));
    // A file named with TmpCt or with a picture extension anywhere in the program folder would
    // mean a temporary picture was written there.
    QDirIterator program(folder.path(), {QStringLiteral("*TmpCt*"), QStringLiteral("*.png"), QStringLiteral("*.bmp")},
                         QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(program.hasNext());
}

TEST_F(QuindarExport, TheTemporaryPictureGoesAlsoWhenTheExportFails)
{
    storeUserRow({1, answers(4), QString(), 0});
    // Without Quindar.json, the export from the results window fails.
    QFile::remove(folder.file(QStringLiteral("Templates/Quindar.json")));
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Result_But"); }).on("Result_Form", [&](QWidget* w) {
        click(w, "Excel_But");
        // The failure shows one unforeseen dialog and keeps the results window open.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.last().unforeseen);
        EXPECT_TRUE(w->isVisible());
        click(w, "Close_But");
    });
    script.on("MainQuindar_Form", [](QWidget* w) { click(w, "Exit_Button"); });
    script.start();
    // The return value is not checked here, but the script must still finish.
    module.showWind(Examinee{}.params());
    EXPECT_TRUE(script.done());
    // The temporary folder must be empty: no workbook was made, and the picture was removed
    // despite the failure.
    EXPECT_TRUE(tempFiles(QStringLiteral("*")).isEmpty()) << tempFiles(QStringLiteral("*")).join(' ').toStdString();
}
