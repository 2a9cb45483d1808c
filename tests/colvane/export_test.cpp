// The two workbooks, written through the spreadsheet layer and read back with openpyxl.

#include "ColvaneFixture.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Excel_Unit.h"
#include "Report_Unit.h"
#include "Result_Frm.h"
#include "ShellFixture.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace dovrel;
using namespace dovrel::colvane;
using namespace dovrel::colvane::test;

namespace {

// The value goes through QVariant so that text, numbers and a null or absent value all compare as
// strings, the last two as an empty string.
QString value(const QJsonObject& dump, const char* address)
{
    return dumpCell(dump, QString::fromLatin1(address))[QStringLiteral("value")].toVariant().toString();
}

// Builds the results workbook for the norm order in both rows. The result texts are preformatted
// as the results window shows them, and the interpretation is rendered to HTML through
// WriteInterpretation.
ResultWorkbook normWorkbook()
{
    const ColorRow norm = row("34251607");
    const TestReport report = MakeTestReport(norm, norm);
    ResultWorkbook book;
    book.fio = QStringLiteral("Петрова Анна");
    book.group = QStringLiteral("Отдел кадров");
    book.sex = QStringLiteral("Ж");
    book.age = 34;
    book.testDate = QStringLiteral("5 марта 2003");
    book.input = report.inputTable();
    book.results = {{{ResultTitle(0), QStringLiteral("0,00"), QStringLiteral("1")},
                     {ResultTitle(1), QStringLiteral("1,50"), QStringLiteral("5")}}};
    QTextDocument doc;
    // Each text names its code and pair, so a row of the workbook shows which pair it belongs to.
    WriteInterpretation(doc, BuildInterpretation(report.so, report.vk, report.signs, [](QChar c, int a, int b) {
                            return QStringLiteral("Пара %1%2%3.").arg(c).arg(a).arg(b);
                        }));
    book.interpretationHtml = doc.toHtml();
    return book;
}

} // namespace

TEST(ColvaneResultWorkbook, CellsAndInterpretationAsTheResultsWindowShowsThem)
{
    dovrel::test::RussianNumbers russian; // as on a psychologist's desktop: the XML still has dots
    ExportFolder folder;
    // ExportFolder sends the workbook to its private temporary folder, and dumpWorkbook reads it
    // back as JSON.
    const QJsonObject dump = dumpWorkbook(ExportResult(normWorkbook()));
    EXPECT_EQ(value(dump, "B6"), QStringLiteral("Петрова Анна"));
    EXPECT_EQ(value(dump, "B7"), QStringLiteral("Отдел кадров"));
    EXPECT_EQ(value(dump, "B8"), QStringLiteral("Ж"));
    // The age is written as a number of type "n", not as text.
    EXPECT_EQ(dumpCell(dump, QStringLiteral("B9"))[QStringLiteral("value")].toInt(), 34);
    EXPECT_EQ(dumpCell(dump, QStringLiteral("B9"))[QStringLiteral("type")].toString(), QStringLiteral("n"));
    EXPECT_EQ(value(dump, "B10"), QStringLiteral("5 марта 2003"));

    const char* const columns = "DEFGHIJK";
    // Rows 14 to 17 in columns D to K hold the first row, the second row, the signs and the
    // anxiety marks. The marks are all empty for the norm order.
    const QStringList expected[4] = {
        QStringLiteral("3 4 2 5 1 6 0 7").split(QLatin1Char(' ')),
        QStringLiteral("3 4 2 5 1 6 0 7").split(QLatin1Char(' ')),
        QStringLiteral("+3 +4 *2 *5 =1 =6 -0 -7").split(QLatin1Char(' ')),
        QStringList(8, QString()),
    };
    for (int r = 0; r < 4; ++r) {
        for (int p = 0; p < 8; ++p) {
            const QString address = QLatin1Char(columns[p]) + QString::number(14 + r);
            const QJsonObject c = dumpCell(dump, address);
            EXPECT_EQ(c[QStringLiteral("value")].toVariant().toString(), expected[r][p]) << address.toStdString();
            if (!expected[r][p].isEmpty()) { // positions are texts, as the window shows them
                EXPECT_EQ(c[QStringLiteral("type")].toString(), QStringLiteral("s")) << address.toStdString();
            }
        }
    }
    // Results go to rows 21 and 22, with the title in A, the value as formatted text in G and the
    // level in I.
    EXPECT_EQ(value(dump, "A21"), QStringLiteral("Суммарное отклонение от аутогенной нормы (СО)"));
    EXPECT_EQ(value(dump, "A22"), QStringLiteral("Вегетативный коэффициент (ВК)"));
    EXPECT_EQ(value(dump, "G21"), QStringLiteral("0,00"));
    EXPECT_EQ(value(dump, "G22"), QStringLiteral("1,50"));
    EXPECT_EQ(value(dump, "I21"), QStringLiteral("1"));
    EXPECT_EQ(value(dump, "I22"), QStringLiteral("5"));

    // The interpretation, one row per line from row 24, keeps its look.
    const QJsonObject title = dumpCell(dump, QStringLiteral("A24"));
    EXPECT_EQ(title[QStringLiteral("value")].toString(), QStringLiteral("Интерпретация"));
    EXPECT_EQ(title[QStringLiteral("align")][QStringLiteral("horizontal")].toString(), QStringLiteral("center"));
    // A rich-text cell carries its font in the first run and a plain cell in the cell font, so
    // either is accepted.
    const QJsonObject titleFont = title[QStringLiteral("runs")].toArray().isEmpty()
                                      ? title[QStringLiteral("font")].toObject()
                                      : title[QStringLiteral("runs")][0].toObject();
    EXPECT_TRUE(titleFont[QStringLiteral("bold")].toBool());
    EXPECT_EQ(titleFont[QStringLiteral("size")].toDouble(), 12.0);
    EXPECT_EQ(titleFont[QStringLiteral("color")].toString(), QStringLiteral("#000080"));
    // Row 25 holds the "СО:" caption, so the SO level text lands in A26.
    EXPECT_EQ(value(dump, "A26"), SOLevelText(1));
    QStringList rows;
    // The stress lines come late, so rows 24 to 59 are scanned instead of fixed addresses. "Пара
    // \\47." is the text of the stress pair 4-7.
    for (int r = 24; r < 60; ++r)
        rows << value(dump, QStringLiteral("A%1").arg(r).toLatin1().constData());
    EXPECT_TRUE(rows.contains(QStringLiteral("+4-7")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Пара \\47.")));
}

TEST(ColvaneResultWorkbook, TheTextFileIsRemovedAlsoWhenTheWorkbookFails)
{
    {
        ExportFolder folder;
        ExportResult(normWorkbook());
        // After a successful export no TmpColvane file remains, and exactly one workbook exists.
        EXPECT_EQ(folder.tempFiles(QStringLiteral("TmpColvane*")), QStringList());
        EXPECT_EQ(folder.tempFiles(QStringLiteral("*.xlsx")).size(), 1);
    }
    {
        ExportFolder folder;
        // Without the template the export throws SpreadsheetError, and the text file must still be
        // removed.
        QFile::remove(folder.file(QStringLiteral("Templates/Colvane.json")));
        EXPECT_THROW(ExportResult(normWorkbook()), SpreadsheetError);
        EXPECT_EQ(folder.tempFiles(QStringLiteral("TmpColvane*")), QStringList());
    }
}

TEST(ColvaneResultWorkbook, EachPressOfExportMakesANewWorkbook)
{
    ExportFolder folder;
    // The rows are stored straight into user.db, so the results window computes from them without
    // any entry.
    folder.storeRaw(7, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("7/0/6/1/5/2/4/3"));
    TColvane_Data data;
    data.setExaminee(Examinee(7, QStringLiteral("Седов Пётр"), QStringLiteral("М"), 52).params());
    data.TestDate = QStringLiteral("2 января 2004");
    TResult_Form form(data);
    // ScriptedDialogs records every dialog, so none shown means neither click hit an error.
    ScriptedDialogs dialogs;
    auto* exportButton = form.findChild<QPushButton*>(QStringLiteral("Excel_But"));
    ASSERT_NE(exportButton, nullptr);
    // Two clicks give two workbooks; the second export does not overwrite the first.
    exportButton->click();
    exportButton->click();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    const QStringList books = folder.tempFiles(QStringLiteral("*.xlsx"));
    ASSERT_EQ(books.size(), 2);
    const QJsonObject dump = dumpWorkbook(books[0]);
    EXPECT_EQ(value(dump, "B6"), QStringLiteral("Седов Пётр"));
    EXPECT_EQ(value(dump, "B10"), QStringLiteral("2 января 2004"));
    // K15 is the last position of the second row, 7/0/6/1/5/2/4/3, which is colour 3.
    EXPECT_EQ(value(dump, "K15"), QStringLiteral("3"));
    // The VK level in the workbook must match the results grid's second row and third column.
    EXPECT_EQ(value(dump, "I22"),
              form.findChild<QTableView*>(QStringLiteral("Zakl_DBGrid"))->model()->index(1, 2).data().toString());
}

TEST(ColvaneExamineesWorkbook, LevelsOfEveryTestedExamineeOnTheModelRow)
{
    dovrel::test::RussianNumbers russian; // as on a psychologist's desktop: the XML still has dots
    ExportFolder folder;
    // The fixed clock gives the export time written to B4, which ends with a trailing space.
    dovrel::test::FixedClock clock(QDateTime(QDate(2003, 3, 5), QTime(14, 7)));
    dovrel::test::createShellDatabase();
    const int db = dovrel::test::addExamineeDatabase(QStringLiteral("Приём 2003"));
    const QString colvane = QStringLiteral("COLVANE");
    const int a = dovrel::test::addExaminee({db,
                                             QStringLiteral("Орлова Мария"),
                                             29,
                                             QStringLiteral("Ж"),
                                             QStringLiteral("А"),
                                             {{colvane, QDate(2003, 3, 5)}}});
    dovrel::test::addExaminee(
        {db, QStringLiteral("Без рядов"), 30, QStringLiteral("М"), {}, {{colvane, QDate(2003, 3, 4)}}});
    const int c = dovrel::test::addExaminee({db,
                                             QStringLiteral("Седов Пётр"),
                                             52,
                                             QStringLiteral("М"),
                                             QStringLiteral("Б"),
                                             {{colvane, QDate(2004, 1, 2)}}});
    folder.storeRaw(a, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7")); // СО 1, ВК 5
    folder.storeRaw(c, QStringLiteral("7/0/6/1/5/2/4/3"), QStringLiteral("7/0/6/1/5/2/4/3")); // СО 7, ВК 2

    TColvane_Data data;
    std::vector<int> progress;
    // The progress callback is called once per examinee with the count done so far, three calls in
    // all, including one for the examinee without stored rows.
    const CellBlock block = ExamineesBlock(data, data.testedExaminees(db), [&](int k) { progress.push_back(k); });
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    const QJsonObject dump = dumpWorkbook(ExportExaminees(block, QStringLiteral("Приём 2003")));

    EXPECT_EQ(value(dump, "B3"), QStringLiteral("Приём 2003"));
    EXPECT_EQ(value(dump, "B4"), QStringLiteral("5 марта 2003, 14:07 "));
    // Examinees start at row 8 in the order testedExaminees returns them. The examinee without
    // stored rows gets empty СО and ВК cells.
    const struct {
        int row;
        const char* fio;
        int age;
        const char* sex;
        const char* group;
        const char* date;
        int so, vk; // 0: empty
    } rows[] = {{8, "Орлова Мария", 29, "Ж", "А", "2003-03-05", 1, 5},
                {9, "Без рядов", 30, "М", "", "2003-03-04", 0, 0},
                {10, "Седов Пётр", 52, "М", "Б", "2004-01-02", 7, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const auto at = [&](char column) { return dumpCell(dump, QLatin1Char(column) + QString::number(r.row)); };
        EXPECT_EQ(at('B')[QStringLiteral("value")].toString(), QString::fromUtf8(r.fio));
        EXPECT_EQ(at('C')[QStringLiteral("value")].toInt(), r.age);
        EXPECT_EQ(at('D')[QStringLiteral("value")].toString(), QString::fromUtf8(r.sex));
        EXPECT_EQ(at('E')[QStringLiteral("value")].toVariant().toString(), QString::fromUtf8(r.group));
        EXPECT_EQ(at('F')[QStringLiteral("value")].toString(), QString::fromUtf8(r.date));
        EXPECT_EQ(at('F')[QStringLiteral("type")].toString(), QStringLiteral("d"));
        for (auto [column, level] : {std::pair{'G', r.so}, std::pair{'H', r.vk}}) {
            if (level) {
                // A present level is written as a number of type "n".
                EXPECT_EQ(at(column)[QStringLiteral("value")].toInt(), level) << column;
                EXPECT_EQ(at(column)[QStringLiteral("type")].toString(), QStringLiteral("n")) << column;
            } else {
                EXPECT_TRUE(at(column)[QStringLiteral("value")].isNull()) << column;
            }
        }
        // Every table row has the model row's look.
        EXPECT_EQ(at('F')[QStringLiteral("numberFormat")].toString(), QStringLiteral("dd.mm.yyyy"));
        // The date format and the right border come from the model row, which is copied to every
        // row that is filled.
        EXPECT_EQ(at('H')[QStringLiteral("border")][QStringLiteral("right")].toString(), QStringLiteral("medium"));
    }
    // Nothing is written below the last examinee's row.
    EXPECT_TRUE(dumpCell(dump, QStringLiteral("B11")).isEmpty());
}

TEST(ColvaneExamineesWorkbook, ASingleExamineeFillsTheModelRowWithoutAutoFill)
{
    ExportFolder folder;
    dovrel::test::createShellDatabase();
    const int db = dovrel::test::addExamineeDatabase(QStringLiteral("Одна"));
    const int a = dovrel::test::addExaminee({db,
                                             QStringLiteral("Орлова Мария"),
                                             29,
                                             QStringLiteral("Ж"),
                                             {},
                                             {{QStringLiteral("COLVANE"), QDate(2003, 3, 5)}}});
    folder.storeRaw(a, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/7"));
    TColvane_Data data;
    const QJsonObject dump =
        dumpWorkbook(ExportExaminees(ExamineesBlock(data, data.testedExaminees(db)), QStringLiteral("Одна")));
    EXPECT_EQ(value(dump, "B8"), QStringLiteral("Орлова Мария"));
    EXPECT_EQ(dumpCell(dump, QStringLiteral("G8"))[QStringLiteral("value")].toInt(), 1);
    // With one examinee only the model row is filled. F9 stays absent, which shows the row was not
    // copied below.
    EXPECT_TRUE(dumpCell(dump, QStringLiteral("F9")).isEmpty()) << "the model row was copied below";
}

TEST(ColvaneExamineesWorkbook, NoExamineesLeavesTheTableEmpty)
{
    ExportFolder folder;
    const QJsonObject dump = dumpWorkbook(ExportExaminees({}, QStringLiteral("Пустая")));
    EXPECT_EQ(value(dump, "B3"), QStringLiteral("Пустая"));
    // With no examinees the model row keeps no value and nothing is added below it.
    EXPECT_TRUE(dumpCell(dump, QStringLiteral("B8"))[QStringLiteral("value")].isNull());
    EXPECT_TRUE(dumpCell(dump, QStringLiteral("F9")).isEmpty());
}

TEST(ColvaneExamineesWorkbook, ADamagedRowNamesTheExaminee)
{
    ModuleFolder folder(ModuleFolder::NoContent);
    dovrel::test::createShellDatabase();
    const int db = dovrel::test::addExamineeDatabase(QStringLiteral("База"));
    const int a = dovrel::test::addExaminee({db,
                                             QStringLiteral("Орлова Мария"),
                                             29,
                                             QStringLiteral("Ж"),
                                             {},
                                             {{QStringLiteral("COLVANE"), QDate(2003, 3, 5)}}});
    // The second row repeats colour 0, so reading it fails, and the error names the examinee whose
    // row it was.
    folder.storeRaw(a, QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("3/4/2/5/1/6/0/0"));
    TColvane_Data data;
    try {
        ExamineesBlock(data, data.testedExaminees(db));
        FAIL() << "a damaged row gave levels";
    } catch (const DataFormatError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Орлова Мария"))) << e.what();
    }
}

TEST(ColvaneExamineesWorkbook, DamagedStoredValuesAreToldShortlyNamingTheExaminee)
{
    // Values of the wrong type or with a NUL inside, as another program can leave them in a file; a server's typed
    // columns refuse them.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "a server stores no such damage";
    const QString good = QStringLiteral("3/4/2/5/1/6/0/7");
    const struct {
        const char* what;
        QString first;
        const char* column; // a column of the examinee damaged in the shell database, with the SQL value
        const char* value;
        const char* fault;
    } cases[] = {
        {"a NUL tail, once passed as the row before it", good + QChar(0) + QStringLiteral("5"), nullptr, nullptr,
         "повреждён"},
        {"a megabyte of damage", QString(1 << 20, QLatin1Char('7')), nullptr, nullptr, "повреждён"},
        {"age not a number", good, "AGE", "'abc'", "«abc»"},
        {"age not whole", good, "AGE", "30.7", "«30.7»"},
        {"sex with a NUL", good, "SEX", "CAST(x'D09C00D096' AS TEXT)", "Пол"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder and shell database, so the damage from one case cannot
        // affect another.
        ModuleFolder folder(ModuleFolder::NoContent);
        dovrel::test::createShellDatabase();
        const int db = dovrel::test::addExamineeDatabase(QStringLiteral("База"));
        const int id = dovrel::test::addExaminee({db,
                                                  QStringLiteral("Орлова Мария"),
                                                  29,
                                                  QStringLiteral("Ж"),
                                                  {},
                                                  {{QStringLiteral("COLVANE"), QDate(2003, 3, 5)}}});
        // The first two cases damage only the stored first row; the others damage a shell column
        // through an SQL value.
        folder.storeRaw(id, c.first, good);
        if (c.column)
            dovrel::test::damageExaminee(id, QString::fromLatin1(c.column), QString::fromLatin1(c.value));
        TColvane_Data data;
        try {
            ExamineesBlock(data, data.testedExaminees(db));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DataFormatError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Орлова Мария"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault))) << e.what();
            // Even a megabyte of damage must give a message under 400 characters that names both
            // the examinee and the faulty part.
            EXPECT_LT(e.message().size(), 400) << c.what;
        }
    }
}
