/*
 * Tests of the spreadsheet writer. A ToExcel object is connected, opens either a blank workbook or
 * one built from a JSON template, and the test fills its worksheet through ranges and cells. It
 * then saves as .xlsx or hands the file to a viewer. Each written file is read back by a Python
 * dump helper into JSON, and the first sheet's cells, merges, rows, columns and images are
 * inspected. The fixture gives every test a fresh temporary program folder for templates, outputs
 * and the ini file. A-One parsing, formula row shifting and the shipped templates are also checked
 * directly, without writing a file.
 */
#include "SheetModel.h"
#include "SheetTemplate.h"
#include "TestSupport.h"
#include "ToExcel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include <gtest/gtest.h>

#include <cmath>

using namespace dovrel;

namespace {

// The helper lives in the source tree, not the program folder, so the same script reads back every
// test's output.
QString dumpScript()
{
    return QDir(test::sourceFolder()).filePath(QStringLiteral("tests/support/xlsx_dump.py"));
}

// Shipped templates come from the distribution folder, so these tests read the files the program
// itself loads, not copies in the temporary folder.
QString shippedTemplate(const QString& name)
{
    return QDir(test::distFolder()).filePath(QStringLiteral("Templates/") + name);
}

// Worksheet 1 of a written workbook, as the dump helper reads it back.
QJsonObject readBack(const QString& path)
{
    // If the helper prints nothing parsable, the document is null and the chain ends in an empty
    // object; the locale test asserts on that emptiness.
    const QJsonDocument doc = QJsonDocument::fromJson(test::runPython(dumpScript(), {path}));
    return doc.object().value(QLatin1String("sheets")).toArray().first().toObject();
}

QJsonObject cellOf(const QJsonObject& sheet, const char* a1)
{
    // A cell the dump does not list comes back as an empty object, so its strings read as empty
    // and its flags as false; the border table's G8 row depends on this.
    return sheet.value(QLatin1String("cells")).toObject().value(QLatin1String(a1)).toObject();
}

QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

QJsonObject sub(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toObject();
}

// `side` is one of "left", "top", "right" or "bottom"; a side without a line reads as the empty
// string.
QString border(const QJsonObject& cell, const char* side)
{
    return str(sub(cell, "border"), side);
}

// A text cell as spreadsheet programs show it (the dump's "shown" where openpyxl's value differs).
QString shownText(const QJsonObject& cell)
{
    return cell.contains(QLatin1String("shown")) ? str(cell, "shown") : str(cell, "value");
}

QStringList merges(const QJsonObject& sheet)
{
    // Kept in the dump's order, so comparisons against a QStringList are order-sensitive, as in
    // the autofill test where F10:G10 comes first.
    QStringList list;
    for (const QJsonValue& m : sheet.value(QLatin1String("merges")).toArray())
        list << m.toString();
    return list;
}

// Each test gets a new temporary folder and a ToExcel that is not yet connected, so every test
// calls connect itself before adding a workbook.
class Spreadsheet : public ::testing::Test {
protected:
    // The default name contains "book", which the failed-write test matches with a wildcard to
    // find leftovers.
    QString output(const QString& name = QStringLiteral("book.xlsx")) const { return folder.file(name); }
    // Writes a template of the test's own into the program folder and returns its path.
    QString ownTemplate(const QByteArray& json)
    {
        // Every call overwrites the same Templates/Own.json, so the malformed-template loop reuses
        // one path and each message must name that path.
        folder.writeFile(QStringLiteral("Templates/Own.json"), json);
        return folder.file(QStringLiteral("Templates/Own.json"));
    }

    test::TempProgramFolder folder;
    ToExcel excel;
};

} // namespace

// Each good address is parsed as given (with dollar signs, lower case or surrounding spaces) and
// again as rebuilt by columnLetters, so the two functions are checked against each other; for
// example "aa10" gives column 26 + 1 = 27.
TEST(A1Address, ParsesAndFormatsColumnLetters)
{
    const struct {
        const char* text;
        int row, col;
    } good[] = {{"A1", 1, 1}, {"B5", 5, 2}, {"$V$8", 8, 22}, {"aa10", 10, 27}, {" XFD1048576 ", 1048576, 16384}};
    for (const auto& c : good) {
        EXPECT_EQ(parseA1(QString::fromLatin1(c.text)), std::make_pair(c.row, c.col)) << c.text;
        EXPECT_EQ(parseA1(columnLetters(c.col) + QString::number(c.row)), std::make_pair(c.row, c.col));
    }
    // The bad list covers an empty text, row 0, digits before letters, a missing row, column 16385
    // ("XFE"), row 1048577, a sign inside and a non-Latin letter.
    for (const char* bad : {"", "A0", "1A", "A", "XFE1", "A1048577", "B-5", "Б5"})
        EXPECT_THROW(parseA1(QString::fromUtf8(bad)), SpreadsheetError) << bad;
    const struct {
        int col;
        const char* letters;
    } columns[] = {{1, "A"}, {19, "S"}, {22, "V"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : columns)
        EXPECT_EQ(columnLetters(c.col), QLatin1String(c.letters));
}

// Only relative row numbers move. Dollar-anchored rows, row numbers inside string literals (also
// with doubled quotes), digits in function names such as LOG10, digits in sheet names and plain
// numbers such as ROW()-7 stay as they are.
TEST(FormulaRows, MoveRelativeRowsOnly)
{
    const struct {
        const char* formula;
        const char* moved; // by 2 rows
    } cases[] = {
        {"C8*2", "C10*2"},
        {"$C$8+C$8+$C8", "$C$8+C$8+$C10"},
        {"SUM(G8:V8)/16", "SUM(G10:V10)/16"},
        {"IF(B8=\"\",\"\",ROW()-7)", "IF(B10=\"\",\"\",ROW()-7)"},
        {"\"A8\"&B8", "\"A8\"&B10"},
        {"\"say \"\"A8\"\"\"&B8", "\"say \"\"A8\"\"\"&B10"},
        {"LOG10(B8)", "LOG10(B10)"},
        {"'Лист 8'!A8+Sheet1!B8", "'Лист 8'!A10+Sheet1!B10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shiftFormulaRows(QString::fromUtf8(c.formula), 2), QString::fromUtf8(c.moved)) << c.formula;
}

// Texts, integers, doubles, dates and date-times must come back with their own cell types. A text
// starting with "=" must stay a text, and an empty value must leave its cell absent.
TEST_F(Spreadsheet, ValuesKeepTheirTypesInBlocksAndSingleCells)
{
    excel.connect();
    excel.addBlankWorkbook();
    Worksheet& sheet = excel.worksheet();
    // A single cell is taken as a range whose two corners are the same address.
    const auto one = [&](const char* at) { return sheet.range(QLatin1String(at), QLatin1String(at)); };
    one("B5").setValue(QStringLiteral("Иванов Иван Иванович"));
    one("B6").setValue(qint64(35));
    one("B7").setValue(QStringLiteral("5 марта 2003"));
    one("B9").setValue(QStringLiteral("=1+1"));
    one("B10").setValue(QStringLiteral("будет заменено"));
    // Setting an empty value over a written text must remove the cell, not leave an empty text;
    // the check at the end lists B10 among the absent cells.
    one("B10").setValue(CellValue{});
    // Rows 12 to 13 and columns 2 to 7 span B12:G13, six cells wide, matching the six values in
    // each row.
    sheet.range(12, 2, 13, 7)
        .setValues({
            {QStringLiteral("Петров"), qint64(41), QStringLiteral("М"), CellValue{}, QDate(2003, 3, 5), 6.5},
            {QStringLiteral("Сидорова"), qint64(29), QStringLiteral("Ж"), QStringLiteral("1-я"),
             QDateTime(QDate(2024, 12, 31), QTime(14, 7)), qint64(-3)},
        });
    excel.saveAs(output());

    const QJsonObject s = readBack(output());
    const struct {
        const char* cell;
        const char* type;
        QJsonValue value; // texts compared as texts, numbers as numbers
    } expected[] = {
        {"B5", "s", QStringLiteral("Иванов Иван Иванович")},
        {"B6", "n", 35},
        {"B7", "s", QStringLiteral("5 марта 2003")},
        {"B9", "s", QStringLiteral("=1+1")}, // a text stays a text, never a formula
        {"B12", "s", QStringLiteral("Петров")},
        {"C12", "n", 41},
        {"D12", "s", QStringLiteral("М")},
        {"F12", "d", QStringLiteral("2003-03-05")},
        {"G12", "n", 6.5},
        {"E13", "s", QStringLiteral("1-я")},
        {"F13", "d", QStringLiteral("2024-12-31T14:07:00")},
        {"G13", "n", -3},
    };
    for (const auto& e : expected) {
        const QJsonObject c = cellOf(s, e.cell);
        EXPECT_EQ(str(c, "type"), QLatin1String(e.type)) << e.cell;
        // Numbers are compared as doubles, so the integer 35 and a stored 35.0 compare equal.
        if (e.value.isString())
            EXPECT_EQ(str(c, "value"), e.value.toString()) << e.cell;
        else
            EXPECT_EQ(c.value(QLatin1String("value")).toDouble(), e.value.toDouble()) << e.cell;
    }
    for (const char* empty : {"E12", "B10"})
        EXPECT_FALSE(sub(s, "cells").contains(QLatin1String(empty))) << empty << ": an empty value leaves it empty";
    // A date is given the dd.mm.yyyy display format even though the test never set one.
    EXPECT_EQ(str(cellOf(s, "F12"), "numberFormat"), QLatin1String("dd.mm.yyyy"));
    EXPECT_EQ(str(s, "name"), QStringLiteral("Лист1"));
}

TEST_F(Spreadsheet, NumbersAreWrittenWithADotUnderARussianLocale)
{
    // The decimal-comma locale holds for this scope. The check after saving requires the writer to
    // leave the thread's C locale as it found it.
    test::RussianNumbers russian;
    excel.connect();
    excel.addBlankWorkbook();
    Worksheet& sheet = excel.worksheet();
    sheet.range(QStringLiteral("B2"), QStringLiteral("B2")).setValue(6.5);
    sheet.range(QStringLiteral("C2"), QStringLiteral("C2")).setValue(QDateTime(QDate(2003, 3, 5), QTime(14, 7)));
    sheet.range(QStringLiteral("B1"), QStringLiteral("C1")).setColumnWidth(22.71);
    sheet.range(QStringLiteral("B2"), QStringLiteral("B2")).setFontSize(10.5);
    excel.saveAs(output());
    EXPECT_EQ(test::cLibraryHalf(), "0,5") << "the writer gives the thread its locale back";

    // The dump helper refuses decimal commas anywhere in the XML (the page margins 0.7 and 0.75 of every sheet,
    // widths, sizes, values), and openpyxl reads the file.
    const QJsonObject s = readBack(output());
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(cellOf(s, "B2").value(QLatin1String("value")).toDouble(), 6.5);
    EXPECT_EQ(sub(cellOf(s, "B2"), "font").value(QLatin1String("size")).toDouble(), 10.5);
    EXPECT_EQ(str(cellOf(s, "C2"), "value"), QStringLiteral("2003-03-05T14:07:00"));
    EXPECT_NEAR(sub(s, "columns").value(QLatin1String("B")).toDouble(), 22.71, 0.01);
}

// Corners given in either order make the same normalised range. The list of values must match the
// range's size exactly, except that an empty list writes nothing at all.
TEST_F(Spreadsheet, RangesTakeCornersInEitherOrder)
{
    excel.connect();
    excel.addBlankWorkbook();
    Worksheet& sheet = excel.worksheet();
    // Eighteen integers 1..18 fill S13 back to B13, columns 2 to 19, so B13 must hold 1 and S13
    // 18.
    CellRow row(18);
    for (int i = 0; i < 18; ++i)
        row[size_t(i)] = qint64(i + 1);
    sheet.range(QStringLiteral("S13"), QStringLiteral("B13")).setValues({row});
    const Range box = sheet.range(10, 22, 8, 2);
    EXPECT_EQ((std::array{box.top(), box.left(), box.bottom(), box.right()}), (std::array{8, 2, 10, 22}));
    // No examinee: the list's range B8:V7 is the two rows 7 and 8, and an empty block writes nothing.
    sheet.range(QStringLiteral("B8"), QStringLiteral("V7")).setValues({});
    // Two columns for eighteen values, and two rows into a one-row range, both throw rather than
    // writing a part.
    EXPECT_THROW(sheet.range(QStringLiteral("B13"), QStringLiteral("C13")).setValues({row}), SpreadsheetError);
    EXPECT_THROW(sheet.range(QStringLiteral("B13"), QStringLiteral("S13")).setValues({row, row}), SpreadsheetError);
    EXPECT_THROW(sheet.range(0, 1, 1, 1), SpreadsheetError);
    excel.saveAs(output());

    const QJsonObject s = readBack(output());
    EXPECT_EQ(cellOf(s, "B13").value(QLatin1String("value")).toInt(), 1);
    EXPECT_EQ(cellOf(s, "S13").value(QLatin1String("value")).toInt(), 18);
    // Exactly eighteen cells prove that neither the empty block nor the refused writes left
    // anything behind.
    EXPECT_EQ(sub(s, "cells").size(), 18);
}

// The header of the inventory's list of examinees, made step by step on a blank workbook.
TEST_F(Spreadsheet, MergedBorderedGreyNavyBoldHeader)
{
    excel.connect();
    excel.addBlankWorkbook();
    Worksheet& sheet = excel.worksheet();
    const auto r = [&](const char* a, const char* b) { return sheet.range(QLatin1String(a), QLatin1String(b)); };
    r("B6", "F6").merge();
    r("B6", "B6").setValue(QStringLiteral("Информация о тестируемом"));
    r("G6", "S6").merge();
    for (const char* c : {"B6", "G6"}) {
        r(c, c).setFontSize(10);
        r(c, c).setBold(true);
        r(c, c).setFontColor(xl::Navy);
        r(c, c).setHorizontalAlignment(xl::Center);
    }
    // The width goes to each column of G..S; the check at the end requires T, the first column
    // past the range, to keep no width.
    r("G7", "S7").setColumnWidth(5);
    r("B7", "B7").setColumnWidth(20);
    Range head = r("B6", "S7");
    // The outline together with the inside horizontal and vertical lines gives every cell of B6:S7
    // medium lines on all four sides. G8, below the box, must stay without borders.
    head.borderAround(xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    head.setInnerBorder(xl::InsideHorizontal, xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    head.setInnerBorder(xl::InsideVertical, xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    head.setInteriorColorIndex(xl::ColorIndexGrey);
    r("G8", "S9").setNumberFormat(QStringLiteral("0"));
    excel.saveAs(output());

    const QJsonObject s = readBack(output());
    EXPECT_EQ(merges(s), (QStringList{QStringLiteral("B6:F6"), QStringLiteral("G6:S6")}));
    const QJsonObject b6 = cellOf(s, "B6");
    EXPECT_EQ(str(b6, "value"), QStringLiteral("Информация о тестируемом"));
    EXPECT_TRUE(sub(b6, "font").value(QLatin1String("bold")).toBool());
    EXPECT_EQ(sub(b6, "font").value(QLatin1String("size")).toDouble(), 10.0);
    EXPECT_EQ(str(sub(b6, "font"), "color"), QLatin1String("#000080"));
    EXPECT_EQ(str(sub(b6, "align"), "horizontal"), QLatin1String("center"));
    const struct {
        const char* cell;
        const char *left, *top, *right, *bottom;
    } borders[] = {
        {"B6", "medium", "medium", "medium", "medium"}, // outline, and the inner lines to C6 and B7
        {"D7", "medium", "medium", "medium", "medium"},
        {"S7", "medium", "medium", "medium", "medium"},
        {"G8", "", "", "", ""},
    };
    for (const auto& b : borders) {
        const QJsonObject c = cellOf(s, b.cell);
        EXPECT_EQ(border(c, "left"), QLatin1String(b.left)) << b.cell;
        EXPECT_EQ(border(c, "top"), QLatin1String(b.top)) << b.cell;
        EXPECT_EQ(border(c, "right"), QLatin1String(b.right)) << b.cell;
        EXPECT_EQ(border(c, "bottom"), QLatin1String(b.bottom)) << b.cell;
    }
    for (const char* c : {"B6", "G6", "S7", "C7"})
        EXPECT_EQ(str(cellOf(s, c), "fill"), QLatin1String("#C0C0C0")) << c;
    EXPECT_EQ(str(cellOf(s, "S9"), "numberFormat"), QLatin1String("0"));
    const QJsonObject widths = sub(s, "columns");
    EXPECT_EQ(widths.value(QLatin1String("B")).toDouble(), 20.0);
    for (const char* c : {"G", "M", "S"})
        EXPECT_EQ(widths.value(QLatin1String(c)).toDouble(), 5.0) << c;
    EXPECT_FALSE(widths.contains(QLatin1String("T")));
}

// The template sets row 8's height to 21 and formats B8:G8 as the model row. Autofilling down to
// row 10 must copy formats, merges, row height and formulas, shifting only relative rows: $C$8
// stays and C8 becomes C10.
TEST_F(Spreadsheet, AutoFillCopiesTheModelRowsFormatsAndFormulas)
{
    const QString path = ownTemplate(R"j({
      "rows": {"8": 21},
      "cells": [
        {"range": "B8:G8", "borders": "thin", "size": 9},
        {"range": "C8", "numberFormat": "0.0", "align": "center"},
        {"range": "D8", "formula": "=C8*2"},
        {"range": "E8", "formula": "=IF(B8=\"\",\"\",$C$8+C8)"},
        {"range": "F8:G8", "merge": true, "fill": "#FFFF99"}
      ]})j");
    excel.connect();
    excel.addWorkbook(path);
    Worksheet& sheet = excel.worksheet();
    Range model = sheet.range(8, 2, 8, 7);
    // The selection made here is saved with the sheet and read back as "B8:G8".
    model.select();
    model.autoFill(sheet.range(8, 2, 10, 7), xl::FillDefault);
    sheet.range(QStringLiteral("B8"), QStringLiteral("C10"))
        .setValues({{QStringLiteral("а"), 1.5}, {QStringLiteral("б"), 2.0}, {QStringLiteral("в"), 3.25}});
    // The fill target must keep the model's columns and start on the model row; a target reaching
    // column H, or one starting at row 9, throws.
    EXPECT_THROW(model.autoFill(sheet.range(8, 2, 10, 8)), SpreadsheetError); // other columns
    EXPECT_THROW(model.autoFill(sheet.range(9, 2, 10, 7)), SpreadsheetError); // not from the model row
    excel.saveAs(output());

    const QJsonObject s = readBack(output());
    for (const char* c : {"D8", "D9", "D10", "E10"})
        EXPECT_EQ(str(cellOf(s, c), "type"), QLatin1String("f")) << c;
    EXPECT_EQ(str(cellOf(s, "D9"), "formula"), QLatin1String("=C9*2"));
    EXPECT_EQ(str(cellOf(s, "D10"), "formula"), QLatin1String("=C10*2"));
    EXPECT_EQ(str(cellOf(s, "E10"), "formula"), QLatin1String("=IF(B10=\"\",\"\",$C$8+C10)"));
    for (const char* c : {"C9", "C10"}) {
        const QJsonObject cell = cellOf(s, c);
        EXPECT_EQ(str(cell, "numberFormat"), QLatin1String("0.0")) << c;
        EXPECT_EQ(str(sub(cell, "align"), "horizontal"), QLatin1String("center")) << c;
        EXPECT_EQ(sub(cell, "font").value(QLatin1String("size")).toDouble(), 9.0) << c;
        EXPECT_EQ(border(cell, "bottom"), QLatin1String("thin")) << c;
    }
    EXPECT_EQ(cellOf(s, "C10").value(QLatin1String("value")).toDouble(), 3.25);
    EXPECT_EQ(str(cellOf(s, "F10"), "fill"), QLatin1String("#FFFF99"));
    // Each filled row repeats the model's F:G merge, so three merges exist, listed in the dump's
    // order.
    EXPECT_EQ(merges(s), (QStringList{QStringLiteral("F10:G10"), QStringLiteral("F8:G8"), QStringLiteral("F9:G9")}));
    EXPECT_EQ(sub(s, "rows").value(QLatin1String("10")).toDouble(), 21.0);
    EXPECT_EQ(str(s, "selection"), QLatin1String("B8:G8"));
    EXPECT_FALSE(sub(s, "cells").contains(QLatin1String("B11")));
}

// This runs once with a large PNG and once with a small BMP. In each case AddPict1 must embed a
// PNG anchored on row 24, never enlarged, in its original proportions and centred in the macro's
// area.
TEST_F(Spreadsheet, PictureMacroPlacesAScaledCopyThatOutlivesTheFile)
{
    const struct {
        const char* file;
        const char* format;
        int width, height;
    } pictures[] = {{"chart.png", "PNG", 1800, 600}, {"TmpChart.bmp", "BMP", 400, 300}};
    for (const auto& p : pictures) {
        const QString picture = folder.file(QLatin1String(p.file));
        QImage image(p.width, p.height, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(picture, p.format));

        excel.connect();
        excel.addWorkbook(shippedTemplate(QStringLiteral("Quindar.json")));
        excel.run(QStringLiteral("AddPict1"), picture);
        // The picture file is removed before saving, so the workbook must already hold its own
        // copy of the image.
        ASSERT_TRUE(QFile::remove(picture)); // the export deletes its temporary picture before the file is written
        excel.saveAs(output());
        // Disconnecting ends this workbook, so the next round's connect and addWorkbook start from
        // a fresh one.
        excel.disconnect();

        const QJsonArray images = readBack(output()).value(QLatin1String("images")).toArray();
        ASSERT_EQ(images.size(), 1) << p.file;
        const QJsonObject img = images.first().toObject();
        const auto [row, col] = parseA1(str(img, "from"));
        EXPECT_EQ(row, 24) << p.file;
        EXPECT_EQ(str(img, "format"), QLatin1String("png"));
        EXPECT_EQ(img.value(QLatin1String("imageWidth")).toInt(), p.width);
        const int shownWidth = img.value(QLatin1String("width")).toInt();
        const int shownHeight = img.value(QLatin1String("height")).toInt();
        EXPECT_LE(shownWidth, p.width) << "never enlarged";
        EXPECT_NEAR(double(shownWidth) / shownHeight, double(p.width) / p.height, 0.02) << "proportions kept";
        // Centred across the area A24:S46 (column A 159 pixels, B..S 43 each), within its 23 rows of 20 pixels.
        const int left = (col == 1 ? 0 : 159 + (col - 2) * 43) + img.value(QLatin1String("xOffset")).toInt();
        EXPECT_NEAR(left + shownWidth / 2.0, (159 + 18 * 43) / 2.0, 2) << p.file;
        EXPECT_GE(left, 0);
        EXPECT_LE(shownHeight, 23 * 20);
    }
}

// A rich-text document with a centred heading, a paragraph of two runs, an empty line and a long
// paragraph. It is saved as HTML, and AddText must lay it out row by row from A24.
TEST_F(Spreadsheet, TextMacroKeepsParagraphsRunsAndSizes)
{
    // The interpretation as the colour test's results window builds it.
    QTextDocument document;
    QTextCursor cursor(&document);
    const auto format = [](int size, bool bold, const QColor& color) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        f.setForeground(color);
        return f;
    };
    const QColor navy(0, 0, 128);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("Интерпретация"), format(12, true, navy));
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    cursor.insertBlock(left);
    cursor.insertText(QStringLiteral("СО:"), format(9, true, navy));
    cursor.insertText(QStringLiteral(" Напряжение умеренное."), format(8, false, Qt::black));
    // The first new block ends the two-run paragraph and stays empty; the second starts the long
    // paragraph, which gives the empty row A26 between them.
    cursor.insertBlock(left);
    cursor.insertBlock(left);
    const QString longText = QStringLiteral("Стремление к признанию и успеху. ").repeated(12);
    cursor.insertText(longText, format(8, false, Qt::black));
    const QString textFile = folder.file(QStringLiteral("TmpColvane.html"));
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(document.toHtml().toUtf8());
    }

    excel.connect();
    excel.addWorkbook(shippedTemplate(QStringLiteral("Colvane.json")));
    excel.run(QStringLiteral("AddText"), textFile);
    excel.saveAs(output());

    const QJsonObject s = readBack(output());
    const QJsonObject heading = cellOf(s, "A24");
    EXPECT_EQ(str(heading, "value"), QStringLiteral("Интерпретация"));
    EXPECT_EQ(str(sub(heading, "align"), "horizontal"), QLatin1String("center"));
    EXPECT_TRUE(sub(heading, "font").value(QLatin1String("bold")).toBool());
    EXPECT_EQ(sub(heading, "font").value(QLatin1String("size")).toDouble(), 12.0);
    EXPECT_EQ(str(sub(heading, "font"), "color"), QLatin1String("#000080"));

    const QJsonArray runs = cellOf(s, "A25").value(QLatin1String("runs")).toArray();
    ASSERT_EQ(runs.size(), 2);
    const QJsonObject label = runs[0].toObject(), text = runs[1].toObject();
    EXPECT_EQ(str(label, "text"), QStringLiteral("СО:"));
    EXPECT_TRUE(label.value(QLatin1String("bold")).toBool());
    EXPECT_EQ(label.value(QLatin1String("size")).toDouble(), 9.0);
    EXPECT_EQ(str(label, "color"), QLatin1String("#000080"));
    EXPECT_EQ(str(text, "text"), QStringLiteral(" Напряжение умеренное."));
    EXPECT_FALSE(text.value(QLatin1String("bold")).toBool());
    EXPECT_EQ(text.value(QLatin1String("size")).toDouble(), 8.0);
    EXPECT_EQ(str(text, "color"), QLatin1String("#000000"));
    EXPECT_EQ(str(sub(cellOf(s, "A25"), "align"), "horizontal"), QLatin1String("left"));

    // The empty line must take a row of its own with no value, so the long paragraph lands in A27
    // and nothing follows in A28.
    EXPECT_EQ(cellOf(s, "A26").value(QLatin1String("value")), QJsonValue()) << "an empty line stays an empty row";
    const QJsonObject paragraph = cellOf(s, "A27");
    EXPECT_EQ(str(paragraph, "value"), longText);
    EXPECT_TRUE(sub(paragraph, "align").value(QLatin1String("wrap")).toBool());
    EXPECT_GT(sub(s, "rows").value(QLatin1String("27")).toDouble(), 30.0) << "a long paragraph gets a taller row";
    for (const char* m : {"A24:K24", "A25:K25", "A27:K27"})
        EXPECT_TRUE(merges(s).contains(QLatin1String(m))) << m;
    EXPECT_FALSE(sub(s, "cells").contains(QLatin1String("A28")));
}

// Each case runs on its own freshly connected ToExcel and must throw SpreadsheetError. Its message
// must contain `mentioned`, and an empty `mentioned` is contained in any message, so those cases
// check only the type.
TEST_F(Spreadsheet, FailuresRaiseSpreadsheetErrors)
{
    const QString missingTemplate = folder.file(QStringLiteral("Templates/Absent.json"));
    const QString missingFile = folder.file(QStringLiteral("absent.png"));
    const QString notAPicture = folder.file(QStringLiteral("notapicture.png"));
    folder.writeFile(QStringLiteral("notapicture.png"), "text, not a picture");
    const QString quindar = shippedTemplate(QStringLiteral("Quindar.json"));
    const QString colvane = shippedTemplate(QStringLiteral("Colvane.json"));
    const struct {
        const char* what;
        std::function<void(ToExcel&)> steps;
        QString mentioned; // the message names it
    } cases[] = {
        {"missing template", [&](ToExcel& x) { x.addWorkbook(missingTemplate); },
         QDir::toNativeSeparators(missingTemplate)},
        {"unknown macro",
         [&](ToExcel& x) {
             x.addWorkbook(quindar);
             // Run on the Quindar template, the unknown macro name must be what the message names,
             // rather than the missing file passed with it.
             x.run(QStringLiteral("AddPict2"), missingFile);
         },
         QStringLiteral("AddPict2")},
        {"macro the template lacks",
         [&](ToExcel& x) {
             x.addWorkbook(colvane);
             x.run(QStringLiteral("AddPict1"), missingFile);
         },
         QStringLiteral("AddPict1")},
        {"blank workbook has no macro",
         [&](ToExcel& x) {
             x.addBlankWorkbook();
             x.run(QStringLiteral("AddText"), missingFile);
         },
         QStringLiteral("AddText")},
        {"missing picture",
         [&](ToExcel& x) {
             x.addWorkbook(quindar);
             x.run(QStringLiteral("AddPict1"), missingFile);
         },
         QDir::toNativeSeparators(missingFile)},
        {"unreadable picture",
         [&](ToExcel& x) {
             x.addWorkbook(quindar);
             x.run(QStringLiteral("AddPict1"), notAPicture);
         },
         QDir::toNativeSeparators(notAPicture)},
        {"missing text",
         [&](ToExcel& x) {
             x.addWorkbook(colvane);
             x.run(QStringLiteral("AddText"), missingFile);
         },
         QDir::toNativeSeparators(missingFile)},
        {"no workbook yet", [](ToExcel& x) { x.worksheet(); }, QString()},
        {"second workbook",
         [&](ToExcel& x) {
             x.addBlankWorkbook();
             // A second addWorkbook on an object that already holds one throws.
             x.addWorkbook(quindar);
         },
         QString()},
        {"unknown interior colour",
         [](ToExcel& x) {
             x.addBlankWorkbook();
             // 99 is outside the colour indexes the writer knows, as 7 is outside its line weights
             // below.
             x.worksheet().cell(1, 1).setInteriorColorIndex(99);
         },
         QString()},
        {"unknown line weight",
         [](ToExcel& x) {
             x.addBlankWorkbook();
             x.worksheet().cell(1, 1).borderAround(xl::LineContinuous, 7);
         },
         QString()},
    };
    for (const auto& c : cases) {
        ToExcel x;
        x.connect();
        try {
            c.steps(x);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const SpreadsheetError& e) {
            EXPECT_TRUE(e.message().contains(c.mentioned)) << c.what << ": " << e.what();
        }
    }
    // Without connect, even a blank workbook cannot be added.
    ToExcel unconnected;
    EXPECT_THROW(unconnected.addBlankWorkbook(), SpreadsheetError);
}

// Each template must be refused when loaded, with a message naming both the template's native path
// and the offending key, value, range or word. The unparsable first case has an empty fault, so
// there only the path is required.
TEST_F(Spreadsheet, MalformedTemplatesNameTheFileAndTheFault)
{
    const struct {
        const char* json;
        const char* fault;
    } cases[] = {
        {R"({"cells": [)", ""},
        {R"([1, 2])", "объект"},
        {R"({"colums": {"A": 5}})", "colums"},
        {R"({"cells": [{"range": "B0", "value": 1}]})", "B0"},
        {R"({"cells": [{"range": "B5", "style": "absent"}]})", "absent"},
        {R"({"cells": [{"range": "B5", "color": "navy"}]})", "navy"},
        {R"({"cells": [{"range": "B5:C5", "values": [[1, 2, 3]]}]})", "B5:C5"},
        {R"({"cells": [{"range": "B5", "borders": "bold"}]})", "bold"},
        {R"({"columns": {"B:S": 300}})", "ширина"},
        {R"({"macros": {"AddPict9": {"range": "A1:B2"}}})", "AddPict9"},
        {R"({"macros": {"AddPict1": {}}})", "AddPict1"},
        // Areas that would have to be held cell by cell: only whole columns are formatted at once.
        {R"({"cells": [{"range": "A1:XFD1048575", "bold": true}]})", "A1:XFD1048575"},
        {R"({"cells": [{"range": "A1:XFD1048576", "value": 1}]})", "A1:XFD1048576"},
        {R"({"cells": [{"range": "A1:XFD1048576", "merge": true}]})", "A1:XFD1048576"},
    };
    for (const auto& c : cases) {
        const QString path = ownTemplate(c.json);
        ToExcel x;
        x.connect();
        try {
            x.addWorkbook(path);
            ADD_FAILURE() << c.json << ": accepted";
        } catch (const SpreadsheetError& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault))) << c.json << ": " << e.what();
        }
    }
}

// A save that fails on an invalid sheet name or on a NaN value must throw and leave no file
// matching "*book*", hidden ones included.
TEST_F(Spreadsheet, AFailedWriteLeavesNoFileBehind)
{
    const struct {
        const char* what;
        std::function<void(Worksheet&)> fill;
    } cases[] = {{"a sheet name the format refuses", [](Worksheet& s) { s.model().name = QStringLiteral("a[1]"); }},
                 {"not a number", [](Worksheet& s) { s.cell(3, 2).setValue(std::nan("")); }}};
    for (const auto& c : cases) {
        ToExcel x;
        x.connect();
        x.addBlankWorkbook();
        c.fill(x.worksheet());
        EXPECT_THROW(x.saveAs(output()), SpreadsheetError) << c.what;
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*book*")}, QDir::Files | QDir::Hidden).isEmpty())
            << c.what;
    }
}

// A format over the whole sheet must be kept per column, not per cell, so the model starts with no
// rows. Cells written later take the column's bold unless it is cleared, as it is for D4.
TEST_F(Spreadsheet, AWholeSheetFormatCostsWhatIsWrittenNotTheRange)
{
    // 51 bytes that once held 17 billion cells in memory.
    excel.connect();
    excel.addWorkbook(ownTemplate(R"({"cells":[{"range":"A1:XFD1048576","bold":true}]})"));
    Worksheet& sheet = excel.worksheet();
    EXPECT_EQ(sheet.model().rowCount(), 0) << "no cell is held for the format";
    EXPECT_EQ(sheet.model().styledColumns(), kMaxColumns);
    // The second row of the block is empty, so only C3 and D3 get values; D4 exists only because
    // of the setBold call after this.
    sheet.range(QStringLiteral("C3"), QStringLiteral("D4")).setValues({{QStringLiteral("Иванов"), qint64(30)}, {}});
    sheet.range(QStringLiteral("D4"), QStringLiteral("D4")).setBold(false);
    excel.saveAs(output());
    // The size limit shows that the whole-sheet format did not turn into a cell for each place in
    // the sheet.
    EXPECT_LT(QFileInfo(output()).size(), 20000);

    const QJsonObject written = readBack(output());
    EXPECT_TRUE(sub(cellOf(written, "C3"), "font").value(QLatin1String("bold")).toBool());
    EXPECT_TRUE(sub(cellOf(written, "D3"), "font").value(QLatin1String("bold")).toBool());
    EXPECT_FALSE(sub(cellOf(written, "D4"), "font").value(QLatin1String("bold")).toBool());
    EXPECT_EQ(str(cellOf(written, "C3"), "value"), QStringLiteral("Иванов"));
}

// Texts that look like the format's _xHHHH_ escapes, or that hold carriage returns, tabs, newlines
// or NUL, must read back exactly as they were set.
TEST_F(Spreadsheet, TextsComeBackAsWrittenWhateverTheyHold)
{
    const QString texts[] = {
        QStringLiteral("_x000D_"),                  // read as a carriage return if written as it is
        QStringLiteral("Иванов_x0041_Пётр_x00e9_"), // escapes of either case, inside a text
        QStringLiteral("__x000D__x0"),              // one of them, and pieces that are none
        QStringLiteral("a\rb"),                     // a carriage return of its own
        QStringLiteral("строка 1\nстрока 2\tконец"),
        QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), // a damaged value shows its NUL, not "ab"
    };
    excel.connect();
    excel.addBlankWorkbook();
    int row = 1;
    for (const QString& t : texts)
        excel.worksheet().cell(row++, 1).setValue(t);
    excel.saveAs(output());
    // The dump gives each text as the file holds it and as a reader that decodes the format's escapes shows it.
    const QJsonObject written = readBack(output());
    row = 1;
    for (const QString& t : texts) {
        const QJsonObject cell =
            written.value(QLatin1String("cells")).toObject().value(QStringLiteral("A%1").arg(row++)).toObject();
        // On a mismatch, the raw value as the file holds it is printed beside the shown one.
        EXPECT_EQ(shownText(cell), t) << str(cell, "value").toStdString();
    }
}

// 32767 characters is the cell limit. A text of exactly that length stays whole. The
// 40007-character name must be cut to 32767 characters that end with the mark.
TEST_F(Spreadsheet, ATextTooLongForACellIsCutWithAMark)
{
    const QString mark = QStringLiteral("… (текст обрезан)");
    const QString fits = QString(32767, QChar(u'ж'));
    const QString name = QStringLiteral("Иванов ") + QString(40000, QLatin1Char('x'));
    // Escapes count against the limit: the file would hold more characters than the cell may.
    const QString escaped = QString(32760, QLatin1Char('y')) + QString(10, QChar(u'\x01'));
    excel.connect();
    excel.addBlankWorkbook();
    excel.worksheet().range(QStringLiteral("A1"), QStringLiteral("A3")).setValues({{fits}, {name}, {escaped}});
    excel.saveAs(output());
    const QJsonObject written = readBack(output());
    EXPECT_EQ(shownText(cellOf(written, "A1")), fits);
    const QString cut = str(cellOf(written, "A2"), "value");
    EXPECT_EQ(cut.size(), 32767);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Иванов xxx")));
    EXPECT_TRUE(cut.endsWith(mark));
    const QString cutEscapes = str(cellOf(written, "A3"), "value");
    EXPECT_LE(cutEscapes.size(), 32767);
    EXPECT_TRUE(cutEscapes.endsWith(mark));
}

TEST_F(Spreadsheet, VisibleHandsTheFileToTheViewerCommand)
{
    // The fixed clock makes the time stamp in the exported file name predictable: 2003-03-05
    // 14-07-09.
    test::FixedClock clock(QDateTime(QDate(2003, 3, 5), QTime(14, 7, 9)));
    const QString viewer = folder.file(QStringLiteral("my viewer/view.sh"));
    const QString received = folder.file(QStringLiteral("received.txt"));
    // The script writes its arguments one per line to a ".part" file and then renames it, so the
    // wait below never sees a half-written list. The folder name has a space, so the quoted
    // command must keep the path whole.
    folder.writeFile(QStringLiteral("my viewer/view.sh"),
                     QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\n"
                                    "mv '%1.part' '%1'\n")
                         .arg(received)
                         .toUtf8());
    QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QSettings ini(folder.file(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("SpreadsheetViewer"), QStringLiteral("\"%1\" --calc").arg(viewer));
    }

    excel.connect();
    excel.addWorkbook(shippedTemplate(QStringLiteral("Quindar.json")));
    excel.worksheet().range(QStringLiteral("B5"), QStringLiteral("B5")).setValue(QStringLiteral("Иванов И. И."));
    // The title's ";", "*" and "|" must not reach a shell: the viewer gets exactly two arguments,
    // and the file name keeps the semicolon but turns "*|" into "__".
    const QString path = excel.visible(QStringLiteral("Quindar - Иванов И. И.; rm *|x"));
    excel.disconnect();

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 20000)) << "the viewer never ran";
    QFile f(received);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the script's final newline.
    const QStringList arguments = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--calc"), path}));

    const QFileInfo file(path);
    EXPECT_EQ(file.fileName(), QStringLiteral("Quindar - Иванов И. И.; rm __x 2003-03-05 14-07-09.xlsx"));
    // The exported file must be read-only, outside the program folder, in a folder that group and
    // others cannot read.
    EXPECT_FALSE(file.absolutePath().startsWith(folder.path())) << "not in the program folder";
    EXPECT_EQ(file.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther), 0)
        << "read-only: saving asks the user for a place";
    EXPECT_EQ(QFile::permissions(file.absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "a private folder";
    EXPECT_EQ(str(cellOf(readBack(path), "B5"), "value"), QStringLiteral("Иванов И. И."));

    // The next export makes a new workbook in a new file.
    excel.connect();
    excel.addWorkbook(shippedTemplate(QStringLiteral("Quindar.json")));
    QFile::remove(received);
    const QString second = excel.visible(QStringLiteral("Quindar - Иванов И. И."));
    EXPECT_NE(second, path);
    EXPECT_TRUE(cellOf(readBack(second), "B5").value(QLatin1String("value")).isNull()) << "nothing of the last one";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 20000));
    // Write permission is given back before the folders are removed, since the exported files were
    // left read-only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(second, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(file.absolutePath()).removeRecursively();
    QDir(QFileInfo(second).absolutePath()).removeRecursively();
}

// With a viewer that does not exist, visible must throw, and its message must end with the path of
// the written file, which must still exist.
TEST_F(Spreadsheet, AViewerThatCannotStartReportsWhereTheFileIs)
{
    {
        QSettings ini(folder.file(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("SpreadsheetViewer"), folder.file(QStringLiteral("no such viewer")));
    }
    excel.connect();
    excel.addBlankWorkbook();
    try {
        excel.visible(QStringLiteral("Sarvik - список"));
        ADD_FAILURE() << "no error";
    } catch (const SpreadsheetError& e) {
        const QString message = e.message();
        const qsizetype at = message.indexOf(QLatin1Char('/'));
        ASSERT_GE(at, 0) << e.what();
        // Everything from the first slash to the end is taken as the path, so this relies on the
        // path coming last in the message.
        const QString path = message.mid(at).trimmed();
        EXPECT_TRUE(path.endsWith(QLatin1String(".xlsx"))) << e.what();
        EXPECT_TRUE(QFileInfo::exists(path)) << "the user can open it by hand: " << e.what();
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
    }
}

TEST_F(Spreadsheet, VisibleWithoutAWorkbookShowsNothing)
{
    // The exports' clean-up shows the workbook also after a failed start; then there is nothing to show.
    EXPECT_EQ(excel.visible(QStringLiteral("x")), QString());
    excel.connect();
    EXPECT_THROW(excel.addWorkbook(folder.file(QStringLiteral("Templates/Absent.json"))), SpreadsheetError);
    EXPECT_EQ(excel.visible(QStringLiteral("x")), QString());
    excel.disconnect();
}

// Each shipped template leaves the cells its export fills free (no label is overwritten), gives them a format,
// and offers the macro its export runs at a place clear of those cells.
TEST(ShippedTemplates, FitTheCellsTheirExportsFill)
{
    const struct {
        const char* file;
        std::vector<const char*> filled;
        const char* macro;
    } templates[] = {
        {"Quindar.json", {"B5:B9", "B13:S13", "B17:Q17", "B21:E21"}, "AddPict1"},
        {"Quindar_DB.json", {"B3:B4", "B8:V8"}, nullptr},
        {"Colvane.json", {"B6:B10", "D14:K17", "A21:A22", "G21:G22", "I21:I22"}, "AddText"},
        {"Colvane_DB.json", {"B3:B4", "B8:H8"}, nullptr},
        {"sarvik.json", {"B5:B9", "C12:O13"}, "AddPict1"},
    };
    for (const auto& t : templates) {
        SheetModel sheet;
        const TemplateMacros macros = loadTemplate(shippedTemplate(QLatin1String(t.file)), sheet);
        for (const char* range : t.filled) {
            // Each listed range has two corners, so both halves of the split are always there.
            const QStringList corners = QString::fromLatin1(range).split(QLatin1Char(':'));
            const auto [top, left] = parseA1(corners[0]);
            const auto [bottom, right] = parseA1(corners[1]);
            for (int r = top; r <= bottom; ++r) {
                for (int c = left; c <= right; ++c) {
                    const Cell* cell = sheet.find(r, c);
                    const QString at = columnLetters(c) + QString::number(r);
                    ASSERT_NE(cell, nullptr) << t.file << " " << at.toStdString();
                    EXPECT_TRUE(std::holds_alternative<std::monostate>(cell->content))
                        << t.file << " " << at.toStdString() << " holds a label";
                    EXPECT_GT(sheet.style(cell->style).font.size, 0) << t.file << " " << at.toStdString();
                    for (const Rect& m : sheet.merges())
                        EXPECT_FALSE(m.contains(r, c) && (m.top != r || m.left != c))
                            << t.file << " " << at.toStdString() << " is hidden in a merged cell";
                }
            }
        }
        // A template with a macro must offer exactly that one, and every cell existing in its area
        // must be empty. A template without one must offer none.
        if (t.macro) {
            ASSERT_EQ(macros.size(), 1u) << t.file;
            ASSERT_TRUE(macros.contains(QLatin1String(t.macro))) << t.file;
            const Rect area = macros.at(QLatin1String(t.macro)).area;
            for (int r = area.top; r <= area.bottom; ++r) {
                for (int c = area.left; c <= area.right; ++c) {
                    if (const Cell* cell = sheet.find(r, c)) {
                        EXPECT_TRUE(std::holds_alternative<std::monostate>(cell->content)) << t.file;
                    }
                }
            }
        } else {
            EXPECT_TRUE(macros.empty()) << t.file;
        }
    }
}
