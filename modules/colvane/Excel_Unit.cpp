/*
 * Builds the module's two workbooks through showWorkbook, which opens a template and passes a
 * ToExcel to a filling callback. The one-examinee path writes the interpretation to a temporary
 * HTML file, fills fixed cells from a ResultWorkbook, and has the template's "AddText" step read
 * that file. The all-examinees path runs in two steps: ExamineesBlock scores each examinee's
 * stored rows into a CellBlock, and ExportExaminees then writes that block below a formatted model
 * row.
 */
#include "Excel_Unit.h"

#include "Clock.h"
#include "RuDate.h"
#include "StoredValue.h"
#include "Workbook.h"

#include <QFile>
#include <QTemporaryDir>

namespace dovrel::colvane {

namespace {

CellValue cell(const QString& text)
{
    // An empty text becomes a default CellValue, so the cell stays blank instead of holding an
    // empty string.
    return text.isEmpty() ? CellValue{} : CellValue{text};
}

// A value of the shell database; an empty text stays an empty cell.
CellValue cell(const CellValue& value)
{
    const auto* text = std::get_if<QString>(&value);
    return text ? cell(*text) : value;
}

} // namespace

void FillResultSheet(Worksheet& sheet, const ResultWorkbook& book)
{
    // B6 to B10 take name, group, sex, age and date, in that order; age is written as a number,
    // even when it is 0.
    sheet.range(QStringLiteral("B6"), QStringLiteral("B10"))
        .setValues({{cell(book.fio)}, {cell(book.group)}, {cell(book.sex)}, {qint64(book.age)}, {cell(book.testDate)}});
    CellBlock input;
    for (const auto& row : book.input) {
        CellRow cells;
        for (const QString& text : row)
            cells.push_back(cell(text));
        input.push_back(std::move(cells));
    }
    // The input table is 4 rows of 8 positions, which matches D to K (8 columns) by rows 14 to 17.
    sheet.range(QStringLiteral("D14"), QStringLiteral("K17")).setValues(input);
    // Parameter, value and level go to columns A, G and I; row 21 gets СО and row 22 gets ВК.
    const char* const columns[3] = {"A", "G", "I"};
    for (int c = 0; c < 3; ++c) {
        const QString column = QString::fromLatin1(columns[c]);
        sheet.range(column + QStringLiteral("21"), column + QStringLiteral("22"))
            .setValues({{cell(book.results[0][c])}, {cell(book.results[1][c])}});
    }
}

QString ExportResult(const ResultWorkbook& book)
{
    // The interpretation goes to the workbook through a rich-text file in a private folder, removed on every path.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw SpreadsheetError(QStringLiteral("Не удалось создать временную папку: %1.").arg(folder.errorString()));
    const QString textFile = folder.filePath(QStringLiteral("TmpColvane.html"));
    QFile file(textFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(book.interpretationHtml.toUtf8()) < 0 || !file.flush())
        throw SpreadsheetError(
            QStringLiteral("Не удалось записать временный файл «%1»: %2.").arg(textFile, file.errorString()));
    // The file is closed before showWorkbook runs, so it is complete when "AddText" reads it; the
    // folder lives until this function returns, after the callback.
    file.close();

    return showWorkbook(QStringLiteral("Colvane.json"), QStringLiteral("Тест Люшера - ") + book.fio,
                        [&](ToExcel& excel) {
                            FillResultSheet(excel.worksheet(), book);
                            excel.run(QStringLiteral("AddText"), textFile);
                        });
}

CellBlock ExamineesBlock(TColvane_Data& data, const std::vector<ShellExaminee>& examinees,
                         const std::function<void(int)>& progress)
{
    CellBlock block;
    block.reserve(examinees.size());
    for (const ShellExaminee& e : examinees) {
        // Columns 5 and 6 stay empty unless both stored rows are present and non-empty.
        CellRow row{cell(e.fio), e.age, cell(e.sex), cell(e.group), e.testDateCell(), {}, {}};
        const auto stored = data.findUser(e);
        if (stored && !stored->first.isEmpty() && !stored->second.isEmpty()) {
            try {
                const ColorRow F = ReadColorRow(stored->first);
                const ColorRow S = ReadColorRow(stored->second);
                row[5] = qint64(CalcSO(F, S).level);
                row[6] = qint64(CalcVK(F, S).level);
            } catch (const DataFormatError& error) {
                // The error is thrown again with the examinee's name, so the message says whose
                // rows are bad; the export stops there.
                throw DataFormatError(QStringLiteral("%1 (испытуемый: %2)").arg(error.message(), excerpt(e.fioText)));
            }
        }
        block.push_back(std::move(row));
        if (progress)
            progress(int(block.size()));
    }
    return block;
}

void FillExamineesSheet(Worksheet& sheet, const CellBlock& block, const QString& dbName)
{
    const int n = int(block.size());
    // The model row B8:H8 gives every data row its formats.
    if (n > 1) {
        // Data starts at row 8, so n examinees fill rows 8 to n+7 in columns 2 to 8; for 3
        // examinees that is B8:H10. With a single row, the model row already carries the formats,
        // so nothing is filled.
        Range model = sheet.range(8, 2, 8, 8);
        model.select();
        model.autoFill(sheet.range(8, 2, n + 7, 8));
    }
    // The database name and export time are written even when there are no rows.
    sheet.range(QStringLiteral("B3"), QStringLiteral("B4")).setValues({{cell(dbName)}, {longDateTime(now())}});
    if (n > 0)
        sheet.range(8, 2, n + 7, 8).setValues(block);
}

QString ExportExaminees(const CellBlock& block, const QString& dbName)
{
    return showWorkbook(QStringLiteral("Colvane_DB.json"), QStringLiteral("Тест Люшера - ") + dbName,
                        [&](ToExcel& excel) { FillExamineesSheet(excel.worksheet(), block, dbName); });
}

} // namespace dovrel::colvane
