/*
 * Builds the inventory's two workbooks. BuildOneExaminee copies the texts of the results window
 * into fixed cells of the sarvik.json template and adds the profile picture, and ExportOneExaminee
 * shows that workbook. For the list of a whole examinee database, CollectAllExaminees first reads
 * every examinee and converts each one's scores through the shared TSarvik_Data, which lends each
 * examinee's key in turn. FillAllExaminees then writes and formats those rows on a blank sheet.
 * Both list entry points collect the rows before any workbook is made, so a DataFormatError stops
 * the export before a sheet exists.
 */
#include "Export_Unit.h"

#include "Calc_Unit.h"
#include "Clock.h"
#include "RuDate.h"
#include "SheetModel.h"
#include "StoredValue.h"
#include "Workbook.h"

using namespace dovrel;

namespace sarvik {

namespace {

// One list row always has exactly this width: the five particulars, then thirteen T-scores, or
// padding when there are none.
constexpr int kColumns = 18; // B..S: five particulars and thirteen T-scores

// An empty text becomes a default CellValue rather than a text cell holding nothing.
CellValue textOrEmpty(const QString& text)
{
    return text.isEmpty() ? CellValue{} : CellValue{text};
}

} // namespace

void BuildOneExaminee(ToExcel& excel, const ExamineeResults& results, const QImage& profile)
{
    Worksheet& sheet = excel.worksheet();
    // Each particular has a fixed template cell: B5 name, B6 group, B7 sex, B8 age, B9 test date.
    sheet.range(QStringLiteral("B5"), QStringLiteral("B5")).setValue(results.fio);
    sheet.range(QStringLiteral("B6"), QStringLiteral("B6")).setValue(results.group);
    sheet.range(QStringLiteral("B7"), QStringLiteral("B7")).setValue(results.sex);
    // Written as qint64, so the age cell holds a number rather than text.
    sheet.range(QStringLiteral("B8"), QStringLiteral("B8")).setValue(qint64(results.age));
    sheet.range(QStringLiteral("B9"), QStringLiteral("B9")).setValue(results.testDate);
    // Row 12 of the template takes the raw scores and row 13 the T-scores, one column per scale
    // from C to O. QStringList::value returns an empty text past the end of the list, so a short
    // list leaves blank cells.
    CellBlock block(2);
    for (int j = 0; j < ScaleCount; ++j) {
        block[0].push_back(results.rawScores.value(j));
        block[1].push_back(results.tScores.value(j));
    }
    sheet.range(QStringLiteral("C12"), QStringLiteral("O13")).setValues(block);
    addPicture(excel, profile, QStringLiteral("TmpChart.png"));
}

QString ExportOneExaminee(const ExamineeResults& results, const QImage& profile)
{
    return showWorkbook(QStringLiteral("sarvik.json"), QStringLiteral("Sarvik - ") + results.fio,
                        [&](ToExcel& excel) { BuildOneExaminee(excel, results, profile); });
}

CellBlock CollectAllExaminees(TSarvik_Data& data, int idDb, const Progress& progress)
{
    // A damaged age or sex throws here, before any examinee is scored. That message already names
    // the examinee, so it is not wrapped.
    const std::vector<ShellExaminee> examinees = TSarvik_Data::examineesOf(idDb);
    const int m = static_cast<int>(examinees.size());
    CellBlock rows;
    rows.reserve(examinees.size());
    for (int n = 0; n < m; ++n) {
        const ShellExaminee& e = examinees[n];
        CellRow row;
        row.reserve(kColumns);
        // Column order: B name, C age, D sex, E group, F test date.
        row.push_back(textOrEmpty(e.fioText));
        row.push_back(e.age);
        row.push_back(textOrEmpty(e.sexText));
        // A text group goes through textOrEmpty like the other texts. A group held as any other
        // alternative is copied unchanged.
        row.push_back(std::holds_alternative<QString>(e.group) ? textOrEmpty(std::get<QString>(e.group)) : e.group);
        row.push_back(e.testDateCell());
        // Every examinee with a row counts, complete or not: an interrupted administration shows the T-scores of
        // the raw scores its row holds.
        std::optional<Scores> t;
        try {
            // The examinee's key must be lent before their row is read, because a protected
            // database stores the scores encrypted with it.
            data.useExaminee(e);
            t = ConvertToTScores(data, e.id, e.sexText);
        } catch (const DataFormatError& error) {
            // The examinee's name is prefixed to the message, so the user learns whose data is
            // damaged. Exceptions of other types pass through unchanged.
            throw DataFormatError(QStringLiteral("Тестируемый «%1»: %2").arg(excerpt(e.fioText), error.message()));
        }
        if (t)
            for (int v : *t)
                row.emplace_back(std::in_place_type<qint64>, v);
        // When no T-scores were added, this pads the row to 18 empty cells, so setValues receives
        // a rectangular block.
        row.resize(kColumns);
        rows.push_back(std::move(row));
        // Called after each examinee, so the third of ten reports (3, 10). It is skipped when no
        // callback is given.
        if (progress)
            progress(n + 1, m);
    }
    return rows;
}

void FillAllExaminees(Worksheet& sheet, const CellBlock& rows, const QString& dbName)
{
    const int m = static_cast<int>(rows.size());
    CellRow header{QStringLiteral("ФИО"), QStringLiteral("Возраст"), QStringLiteral("Пол"), QStringLiteral("Группа"),
                   QStringLiteral("Дата теста")};
    for (const char* label : ScaleLabels)
        header.push_back(QString::fromLatin1(label));

    // Printed as the other lists are: landscape, one page wide, the titles on every page.
    PageSetup& page = sheet.model().page;
    // Rows 6 and 7 hold the group titles and the column headers, and they repeat on every printed
    // page.
    page.landscape = true;
    page.fitToWidth = true;
    page.repeatRows = std::pair{6, 7};
    const auto at = [&](const QString& from, const QString& to) { return sheet.range(from, to); };
    const auto one = [&](const QString& cell) { return sheet.range(cell, cell); };
    // The last column: the letter A + 18 (column S), the last data row: M + 7.
    const QString last = QString(QChar(QLatin1Char('A').unicode() + kColumns));
    // Data rows start at row 8, so m examinees end on row m + 7; three examinees fill rows 8 to
    // 10. With none, this is "7", the header row.
    const QString lastRow = QString::number(m + 7);

    Range title = one(QStringLiteral("B2"));
    title.setValue(QStringLiteral("Список тестируемых"));
    title.setFontSize(14);
    title.setBold(true);
    Range dbLabel = one(QStringLiteral("A3"));
    dbLabel.setValue(QStringLiteral("БД"));
    dbLabel.setFontSize(8);
    Range db = one(QStringLiteral("B3"));
    db.setValue(dbName);
    db.setFontSize(8);
    db.setBold(true);
    Range dateLabel = one(QStringLiteral("A4"));
    dateLabel.setValue(QStringLiteral("Дата"));
    dateLabel.setFontSize(8);
    Range date = one(QStringLiteral("B4"));
    date.setValue(longDateTime(now()));
    date.setFontSize(8);
    date.setBold(true);
    // The labels in column A are centered and the column is narrowed to width 5.
    Range labels = at(QStringLiteral("A3"), QStringLiteral("A4"));
    labels.setHorizontalAlignment(xl::Center);
    labels.setColumnWidth(5);

    // Only the first cell is formatted and filled, because a merged range shows the value of its
    // top-left cell.
    const auto groupTitle = [&](const QString& from, const QString& to, const QString& text) {
        at(from, to).merge();
        Range cell = one(from);
        cell.setFontSize(10);
        cell.setBold(true);
        cell.setFontColor(xl::Navy);
        cell.setHorizontalAlignment(xl::Center);
        cell.setValue(text);
    };
    groupTitle(QStringLiteral("B6"), QStringLiteral("F6"), QStringLiteral("Информация о тестируемом"));
    // This title spans G6 up to the last column, covering the thirteen scale columns.
    groupTitle(QStringLiteral("G6"), last + QStringLiteral("6"), QStringLiteral("Данные тестирования по Sarvik"));

    Range headers = at(QStringLiteral("B7"), last + QStringLiteral("7"));
    // The header is passed as a block of one row.
    headers.setValues({header});
    headers.setFontSize(8);
    headers.setBold(true);
    headers.setFontColor(xl::Navy);
    Range scaleHeaders = at(QStringLiteral("G7"), last + QStringLiteral("7"));
    scaleHeaders.setColumnWidth(5);
    scaleHeaders.setHorizontalAlignment(xl::Center);
    // Widths of the particulars columns B to F: name, age, sex, group, date.
    const std::pair<const char*, double> widths[] = {{"B7", 20}, {"C7", 8}, {"D7", 5}, {"E7", 15}, {"F7", 10}};
    for (const auto& [cell, width] : widths)
        one(QLatin1String(cell)).setColumnWidth(width);

    // Both header rows, B6 to the last column of row 7, get a medium frame, medium inner lines and
    // a grey fill.
    Range head = at(QStringLiteral("B6"), last + QStringLiteral("7"));
    head.borderAround(xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    head.setInnerBorder(xl::InsideHorizontal, xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    head.setInnerBorder(xl::InsideVertical, xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    head.setInteriorColorIndex(xl::ColorIndexGrey);

    // With no examinee there are no data rows to fill or frame (the range B8:S7 would turn back onto the header).
    if (m > 0) {
        Range data8 = at(QStringLiteral("B8"), last + lastRow);
        data8.setValues(rows);
        data8.setFontSize(8);
        // The T-score cells are centered and shown as whole numbers.
        Range scores = at(QStringLiteral("G8"), last + lastRow);
        scores.setHorizontalAlignment(xl::Center);
        scores.setNumberFormat(QStringLiteral("0"));
        data8.borderAround(xl::LineContinuous, xl::WeightMedium, xl::ColorIndexAutomatic);
    }
    // These ranges start at the header row, so with no examinee they shrink to the single cells C7
    // and D7 and are safe outside the check above.
    at(QStringLiteral("C7"), QStringLiteral("C") + lastRow).setHorizontalAlignment(xl::Center);
    at(QStringLiteral("D7"), QStringLiteral("D") + lastRow).setHorizontalAlignment(xl::Center);
}

void BuildAllExaminees(ToExcel& excel, TSarvik_Data& data, int idDb, const QString& dbName, const Progress& progress)
{
    // Rows are collected before the blank workbook is added, so a failure leaves `excel` without a
    // new workbook.
    const CellBlock rows = CollectAllExaminees(data, idDb, progress);
    excel.addBlankWorkbook();
    FillAllExaminees(excel.worksheet(), rows, dbName);
}

QString ExportAllExaminees(TSarvik_Data& data, int idDb, const QString& dbName, const Progress& progress)
{
    // The rows are ready before showWorkbook runs, so the builder only writes and formats. The
    // empty template name gives the blank sheet.
    const CellBlock rows = CollectAllExaminees(data, idDb, progress);
    return showWorkbook({}, QStringLiteral("Sarvik - ") + dbName,
                        [&](ToExcel& excel) { FillAllExaminees(excel.worksheet(), rows, dbName); });
}

} // namespace sarvik
