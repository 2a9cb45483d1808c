// The two workbooks, read back with openpyxl: one examinee from the results window, and the list of every
// examinee of a database through the library's ExportToExcel as the shell calls it.
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Export_Unit.h"
#include "ModuleHarness.h"
#include "Result_Frm.h"
#include "RuDate.h"
#include "SarvikTestSupport.h"
#include "ShellFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sarvik;
using dovrel::ScriptedDialogs;

namespace {

// A program folder that can export: content, templates, a harmless spreadsheet viewer, and a private temporary
// folder (TMPDIR) where the shown workbook and any temporary picture can be found.
struct ExportFolder : test::ShippedFolder {
    ExportFolder()
    {
        // The shipped templates and a viewer of /bin/true let the export open its workbook without
        // any real spreadsheet program.
        folder.copyFromDist(QStringLiteral("Templates"));
        folder.writeFile(QStringLiteral("Dovrel.ini"), "[General]\nSpreadsheetViewer=/bin/true\n");
        // TMPDIR is saved and then redirected, so the workbook and any picture land in tmp, where
        // temporary() can find them. The destructor restores it, or unsets it when the saved value
        // is empty.
        previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
    ~ExportFolder()
    {
        if (previousTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTmp);
    }
    // Files below the temporary folder whose names match.
    QStringList temporary(const QString& pattern) const
    {
        QStringList found;
        // Subdirectories are searched too, and directories matching the pattern are listed along
        // with files.
        QDirIterator it(tmp.path(), {pattern}, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    QTemporaryDir tmp;
    QByteArray previousTmp;
};

QJsonObject dump(const QString& workbook)
{
    const QByteArray out = dovrel::test::runPython(
        dovrel::test::sourceFolder() + QStringLiteral("/tests/support/xlsx_dump.py"), {workbook});
    // Only the first sheet of the dump's JSON is used. Unparsable output yields an empty object,
    // so the checks that follow fail rather than crash.
    return QJsonDocument::fromJson(out).object()[QStringLiteral("sheets")].toArray().at(0).toObject();
}

QJsonObject cellOf(const QJsonObject& sheet, const QString& address)
{
    // The dump keys cells by their address, such as "B5".
    return sheet[QStringLiteral("cells")].toObject()[address].toObject();
}

QJsonValue valueOf(const QJsonObject& sheet, const QString& address)
{
    return cellOf(sheet, address)[QStringLiteral("value")];
}

QString column(int c)
{
    // Maps a 1-based number to a single letter: 1 gives A, 3 gives C. It only covers columns up to
    // Z.
    return QString(QChar('A' + c - 1));
}

} // namespace

TEST(SarvikOneExamineeWorkbook, ParticularsScoresAsShownAndThePicture)
{
    dovrel::test::RussianNumbers russian; // as on a psychologist's desktop: the XML still has dots
    ExportFolder folder;
    ScriptedDialogs dialogs;
    TSarvik_Data data;
    test::Examinee e;
    e.id = 3;
    e.testDate = "5 марта 2003";
    // setExaminee takes the examinee's particulars, which the workbook shows in B5 to B9.
    data.setExaminee(e.params());
    const Scores raw = {4, 7, 15, 10, 25, 21, 18, 28, 9, 14, 16, 20, 33};
    data.storeTypedScores(3, raw);
    {
        TResult_Form form(data);
        // The results window's Excel button exports this one examinee, and no dialog should
        // appear.
        form.findChild<QPushButton*>(QStringLiteral("Excel_But"))->click();
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    }
    const QStringList workbooks = folder.temporary(QStringLiteral("*.xlsx"));
    ASSERT_EQ(workbooks.size(), 1);
    EXPECT_TRUE(folder.temporary(QStringLiteral("*.png")).isEmpty()) << "the profile picture is removed";

    const QJsonObject sheet = dump(workbooks[0]);
    EXPECT_EQ(valueOf(sheet, "B5").toString(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(valueOf(sheet, "B6").toString(), QStringLiteral("Первая группа"));
    EXPECT_EQ(valueOf(sheet, "B7").toString(), QStringLiteral("М"));
    EXPECT_EQ(valueOf(sheet, "B8").toInt(), 35);
    // The age goes in as a number ("n"), whereas the scores below are written as text.
    EXPECT_EQ(cellOf(sheet, "B8")[QStringLiteral("type")].toString(), QStringLiteral("n"));
    EXPECT_EQ(valueOf(sheet, "B9").toString(), QStringLiteral("5 марта 2003"));

    // The T-scores are computed from the men's norms, which matches the examinee's sex "М".
    const Scores t = *ConvertToTScores(data, 3, QStringLiteral("М"));
    for (int j = 0; j < ScaleCount; ++j) {
        // Scales start in column C: L (j = 0) goes to C and Si (j = 12) to O.
        const QString c = column(3 + j);
        EXPECT_EQ(valueOf(sheet, c + QStringLiteral("12")).toString(), QString::number(raw[j])) << j;
        EXPECT_EQ(cellOf(sheet, c + QStringLiteral("12"))[QStringLiteral("type")].toString(), QStringLiteral("s"))
            << "scores go as the texts the grids show";
        EXPECT_EQ(valueOf(sheet, c + QStringLiteral("13")).toString(), QString::number(t[j])) << j;
    }
    const QJsonArray images = sheet[QStringLiteral("images")].toArray();
    ASSERT_EQ(images.size(), 1);
    // The chart is anchored in column A, and its width above 300 tells it apart from a small
    // image.
    EXPECT_EQ(images[0].toObject()[QStringLiteral("from")].toString().left(1), QStringLiteral("A"));
    EXPECT_GT(images[0].toObject()[QStringLiteral("imageWidth")].toInt(), 300) << "the chart, not a stamp";
}

TEST(SarvikOneExamineeWorkbook, MissingTemplateIsReportedAndThePictureStillRemoved)
{
    ExportFolder folder;
    // Without Templates, the export must report one unforeseen error and leave the temporary
    // folder empty, with no workbook and no picture.
    QDir(folder.file(QStringLiteral("Templates"))).removeRecursively();
    ScriptedDialogs dialogs;
    TSarvik_Data data;
    test::Examinee e;
    data.setExaminee(e.params());
    // Scores{} holds zeros, so a row exists for the results window.
    data.storeTypedScores(e.id, Scores{});
    TResult_Form form(data);
    form.findChild<QPushButton*>(QStringLiteral("Excel_But"))->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_TRUE(folder.temporary(QStringLiteral("*")).isEmpty()) << folder.temporary("*").join(' ').toStdString();
}

namespace {

// The ids the shell database assigned to the listed database and to the four examinees the
// workbook test looks up.
struct ListCase {
    int idDb = 0;
    int neverTested = 0, interrupted = 0, man = 0, woman = 0;
};

// A shell database whose first module column is QUINDAR, so the list's "Дата теста" is that column.
ListCase fillShellDatabase()
{
    dovrel::test::createShellDatabase({QStringLiteral("QUINDAR"), QStringLiteral("SARVIK")});
    ListCase c;
    c.idDb = dovrel::test::addExamineeDatabase(QStringLiteral("Клиника"));
    // The second database holds an examinee who must not appear in the Клиника list.
    const int other = dovrel::test::addExamineeDatabase(QStringLiteral("Другая"));
    dovrel::test::ExamineeRow r;
    r.dbId = c.idDb;
    r.fio = QStringLiteral("Андреев Андрей");
    r.age = 41;
    r.group = QStringLiteral("Вечерняя");
    r.dates[QStringLiteral("QUINDAR")] = QDate(2003, 3, 5);
    // Андреев has only a QUINDAR date and gets no Sarvik row, which makes him the never-tested
    // one.
    c.neverTested = dovrel::test::addExaminee(r);
    // r carries over between examinees, so Власов and Григорьева keep age 30, an empty group and
    // only a SARVIK date.
    r.dates.clear();
    r.fio = QStringLiteral("Борисова Бэла");
    r.sex = QStringLiteral("Ж");
    r.age = 30;
    r.group.clear();
    c.interrupted = dovrel::test::addExaminee(r);
    r.dbId = other;
    r.fio = QStringLiteral("Чужой Человек");
    dovrel::test::addExaminee(r);
    r.dbId = c.idDb;
    r.fio = QStringLiteral("Власов Виктор");
    r.sex = QStringLiteral("М");
    r.dates[QStringLiteral("SARVIK")] = QDate(2004, 6, 7);
    c.man = dovrel::test::addExaminee(r);
    r.fio = QStringLiteral("Григорьева Галина");
    r.sex = QStringLiteral("Ж");
    c.woman = dovrel::test::addExaminee(r);
    return c;
}

} // namespace

TEST(SarvikAllExamineesWorkbook, EveryExamineeWithTheirOwnNormsAndTheListFormats)
{
    dovrel::test::RussianNumbers russian; // as on a psychologist's desktop: the XML still has dots
    ExportFolder folder;
    // The built library is copied so the list is made through the harness that loads it, as the
    // shell does.
    folder.folder.copyFromDist(QStringLiteral("Sarvik.so"));
    ScriptedDialogs dialogs;
    // The clock is fixed so the list's date cell reads a known time.
    dovrel::test::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 5)));
    const ListCase c = fillShellDatabase();
    const Scores raw = {3, 6, 14, 9, 22, 20, 17, 30, 10, 13, 15, 19, 31};
    Scores manT{}, womanT{}, interruptedT{};
    {
        TSarvik_Data data;
        // Борисова gets three answers and no raw scores, so her row reads zeros converted by the
        // women's norms.
        data.storeAnswers(c.interrupted, QStringLiteral("+-+"), false);
        data.storeTypedScores(c.man, raw);
        data.storeTypedScores(c.woman, raw);
        manT = *ConvertToTScores(data, c.man, QStringLiteral("М"));
        womanT = *ConvertToTScores(data, c.woman, QStringLiteral("Ж"));
        interruptedT = *ConvertToTScores(data, c.interrupted, QStringLiteral("Ж"));
    }
    ASSERT_NE(manT, womanT) << "the shipped norms must tell the sexes apart for this test to mean anything";

    // An exported list is expected to return 0 and show no dialog.
    EXPECT_EQ(dovrel::test::ModuleHarness(folder.file(QStringLiteral("Sarvik.so")))
                  .exportToExcel(c.idDb, QStringLiteral("Клиника")),
              0);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    const QStringList workbooks = folder.temporary(QStringLiteral("*.xlsx"));
    ASSERT_EQ(workbooks.size(), 1);
    const QJsonObject sheet = dump(workbooks[0]);
    const auto font = [&](const char* a) { return cellOf(sheet, a)[QStringLiteral("font")].toObject(); };
    const auto horizontal = [&](const QString& a) {
        return cellOf(sheet, a)[QStringLiteral("align")].toObject()[QStringLiteral("horizontal")].toString();
    };
    const auto border = [&](const QString& a, const char* edge) {
        return cellOf(sheet, a)[QStringLiteral("border")].toObject()[QLatin1String(edge)].toString();
    };

    // Titles.
    EXPECT_EQ(valueOf(sheet, "B2").toString(), QStringLiteral("Список тестируемых"));
    EXPECT_EQ(font("B2")[QStringLiteral("size")].toDouble(), 14);
    EXPECT_TRUE(font("B2")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(valueOf(sheet, "A3").toString(), QStringLiteral("БД"));
    EXPECT_EQ(font("A3")[QStringLiteral("size")].toDouble(), 8);
    EXPECT_EQ(valueOf(sheet, "B3").toString(), QStringLiteral("Клиника"));
    EXPECT_TRUE(font("B3")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(valueOf(sheet, "A4").toString(), QStringLiteral("Дата"));
    // The date text ends with a space after the time.
    EXPECT_EQ(valueOf(sheet, "B4").toString(), QStringLiteral("13 декабря 2026, 09:05 "));
    EXPECT_EQ(horizontal("A3"), QStringLiteral("center"));

    // The two group titles and the header row.
    const QJsonArray merges = sheet[QStringLiteral("merges")].toArray();
    // B6:F6 spans the five particulars columns and G6:S6 the thirteen scales.
    EXPECT_TRUE(merges.contains(QStringLiteral("B6:F6")));
    EXPECT_TRUE(merges.contains(QStringLiteral("G6:S6")));
    EXPECT_EQ(valueOf(sheet, "B6").toString(), QStringLiteral("Информация о тестируемом"));
    EXPECT_EQ(valueOf(sheet, "G6").toString(), QStringLiteral("Данные тестирования по Sarvik"));
    EXPECT_EQ(font("G6")[QStringLiteral("color")].toString(), QStringLiteral("#000080"));
    EXPECT_EQ(font("G6")[QStringLiteral("size")].toDouble(), 10);
    EXPECT_EQ(horizontal("B6"), QStringLiteral("center"));
    // The header sits in row 7, from column B to S.
    const QStringList header{"ФИО", "Возраст", "Пол", "Группа", "Дата теста", "L",   "F",   "K",   "1Hs",
                             "2D",  "3Hy",     "4Pd", "5Mf",    "6Pa",        "7Pt", "8Sc", "9Ma", "0Si"};
    for (int i = 0; i < header.size(); ++i) {
        const QString a = column(2 + i) + QStringLiteral("7");
        EXPECT_EQ(valueOf(sheet, a).toString(), header[i]) << a.toStdString();
        EXPECT_EQ(cellOf(sheet, a)[QStringLiteral("fill")].toString(), QStringLiteral("#C0C0C0")) << a.toStdString();
        EXPECT_EQ(border(a, "bottom"), QStringLiteral("medium")) << a.toStdString();
        EXPECT_EQ(border(a, "left"), QStringLiteral("medium")) << "inside verticals " << a.toStdString();
    }
    EXPECT_TRUE(cellOf(sheet, "S7")[QStringLiteral("font")].toObject()[QStringLiteral("bold")].toBool());
    EXPECT_EQ(horizontal("K7"), QStringLiteral("center"));

    // Printed as the other lists are: landscape, one page wide, the titles on every page.
    const QJsonObject page = sheet[QStringLiteral("page")].toObject();
    EXPECT_EQ(page[QStringLiteral("orientation")].toString(), QStringLiteral("landscape"));
    EXPECT_EQ(page[QStringLiteral("fitToWidth")].toInt(), 1);
    // toInt(-1) makes a missing fitToHeight fail instead of reading as 0.
    EXPECT_EQ(page[QStringLiteral("fitToHeight")].toInt(-1), 0);
    // Rows 6 and 7, the group titles and the header, repeat on every page.
    EXPECT_EQ(page[QStringLiteral("repeatRows")].toString(), QStringLiteral("$6:$7"));

    const QJsonObject widths = sheet[QStringLiteral("columns")].toObject();
    const std::pair<const char*, double> expectedWidths[] = {{"A", 5},  {"B", 20}, {"C", 8}, {"D", 5},
                                                             {"E", 15}, {"F", 10}, {"G", 5}, {"S", 5}};
    // The widths are compared within 0.2, since stored widths can differ slightly from the set
    // values.
    for (const auto& [col, width] : expectedWidths)
        EXPECT_NEAR(widths[QLatin1String(col)].toDouble(), width, 0.2) << col;

    // The rows, in the order of the query (ids), without the examinee of the other database.
    EXPECT_EQ(valueOf(sheet, "B8").toString(), QStringLiteral("Андреев Андрей"));
    EXPECT_EQ(valueOf(sheet, "C8").toInt(), 41);
    EXPECT_EQ(valueOf(sheet, "D8").toString(), QStringLiteral("М"));
    EXPECT_EQ(valueOf(sheet, "E8").toString(), QStringLiteral("Вечерняя"));
    // The date is stored as a date cell ("d"), and the dump writes it in ISO form.
    EXPECT_EQ(valueOf(sheet, "F8").toString(), QStringLiteral("2003-03-05")) << "the first module column: QUINDAR";
    EXPECT_EQ(cellOf(sheet, "F8")[QStringLiteral("type")].toString(), QStringLiteral("d"));
    EXPECT_EQ(valueOf(sheet, "B9").toString(), QStringLiteral("Борисова Бэла"));
    EXPECT_EQ(valueOf(sheet, "B10").toString(), QStringLiteral("Власов Виктор"));
    EXPECT_EQ(valueOf(sheet, "F10").toString(), QString()) << "its SARVIK date is not the list's";
    EXPECT_EQ(valueOf(sheet, "B11").toString(), QStringLiteral("Григорьева Галина"));
    EXPECT_TRUE(valueOf(sheet, "B12").isNull());

    // Rows 9 to 11 are the three examinees with Sarvik rows. Their T-scores start at column G (7).
    const std::pair<int, const Scores*> scoreRows[] = {{9, &interruptedT}, {10, &manT}, {11, &womanT}};
    for (int j = 0; j < ScaleCount; ++j) {
        const QString c = column(7 + j);
        EXPECT_TRUE(valueOf(sheet, c + QStringLiteral("8")).isNull()) << "never tested: empty, " << j;
        for (const auto& [row, t] : scoreRows) {
            const QString a = c + QString::number(row);
            // toInt(-1) keeps a missing or textual cell from matching a T-score.
            EXPECT_EQ(valueOf(sheet, a).toInt(-1), (*t)[j]) << a.toStdString();
            EXPECT_EQ(cellOf(sheet, a)[QStringLiteral("numberFormat")].toString(), QStringLiteral("0"));
            EXPECT_EQ(horizontal(a), QStringLiteral("center"));
        }
    }
    EXPECT_EQ(font("B8")[QStringLiteral("size")].toDouble(), 8);
    EXPECT_EQ(horizontal("C10"), QStringLiteral("center"));
    EXPECT_EQ(horizontal("D11"), QStringLiteral("center"));
    // Among the particulars only age and sex are centred.
    EXPECT_EQ(horizontal("E10"), QString()) << "only C and D are centred among the particulars";
    // The frame follows the last row.
    EXPECT_EQ(border("B11", "bottom"), QStringLiteral("medium"));
    EXPECT_EQ(border("S11", "right"), QStringLiteral("medium"));
    EXPECT_EQ(border("B9", "left"), QStringLiteral("medium"));
    // K9 is inside the data, so it has no bottom line.
    EXPECT_EQ(border("K9", "bottom"), QString()) << "no inside lines among the data";
}

TEST(SarvikAllExamineesWorkbook, EmptyDatabaseGivesTheHeadedSheet)
{
    ExportFolder folder;
    ScriptedDialogs dialogs;
    dovrel::test::createShellDatabase();
    const int id = dovrel::test::addExamineeDatabase(QStringLiteral("Пустая"));
    TSarvik_Data data;
    // ExportAllExaminees is called directly here, without the library harness.
    ExportAllExaminees(data, id, QStringLiteral("Пустая"));
    const QStringList workbooks = folder.temporary(QStringLiteral("*.xlsx"));
    ASSERT_EQ(workbooks.size(), 1);
    const QJsonObject sheet = dump(workbooks[0]);
    EXPECT_EQ(valueOf(sheet, "B7").toString(), QStringLiteral("ФИО"));
    // With no examinees the header still gets its frame, and row 8 stays empty.
    EXPECT_EQ(cellOf(sheet, "B7")[QStringLiteral("border")].toObject()[QStringLiteral("bottom")].toString(),
              QStringLiteral("medium"));
    EXPECT_TRUE(valueOf(sheet, "B8").isNull());
}
