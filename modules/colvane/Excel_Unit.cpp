#include "Excel_Unit.h"

#include "Clock.h"
#include "ProgramFolder.h"
#include "RuDate.h"
#include "StoredValue.h"

#include <QFile>
#include <QTemporaryDir>

namespace dovrel::colvane {

namespace {

CellValue cell(const QString& text)
{
    return text.isEmpty() ? CellValue{} : CellValue{text};
}

CellValue cell(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::LongLong:
    case QMetaType::Int: return qint64(value.toLongLong());
    case QMetaType::Double: return value.toDouble();
    default: return cell(value.toString());
    }
}

// Runs the filling of a workbook; after a failure the workbook is still shown with what was written, then the
// failure goes on to the caller.
template <class Fill>
QString buildAndShow(const QString& templateName, const QString& title, Fill&& fill)
{
    ToExcel excel;
    excel.connect();
    bool added = false;
    try {
        excel.addWorkbook(programPath(QStringLiteral("Templates/") + templateName));
        added = true;
        fill(excel);
    } catch (...) {
        if (added) {
            try {
                excel.visible(title);
            } catch (...) {
                // The first failure is the one to report.
            }
        }
        excel.disconnect();
        throw;
    }
    const QString path = excel.visible(title);
    excel.disconnect();
    return path;
}

} // namespace

void FillResultSheet(Worksheet& sheet, const ResultWorkbook& book)
{
    sheet.range(QStringLiteral("B6"), QStringLiteral("B10"))
        .setValues({{cell(book.fio)}, {cell(book.group)}, {cell(book.sex)}, {qint64(book.age)}, {cell(book.testDate)}});
    CellBlock input;
    for (const auto& row : book.input) {
        CellRow cells;
        for (const QString& text : row)
            cells.push_back(cell(text));
        input.push_back(std::move(cells));
    }
    sheet.range(QStringLiteral("D14"), QStringLiteral("K17")).setValues(input);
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
        throw SpreadsheetError(QStringLiteral("Не удалось записать временный файл «%1»: %2.")
                                   .arg(textFile, file.errorString()));
    file.close();

    return buildAndShow(QStringLiteral("Colvane.json"), QStringLiteral("Тест Люшера - ") + book.fio,
                        [&](ToExcel& excel) {
                            FillResultSheet(excel.worksheet(), book);
                            excel.run(QStringLiteral("AddText"), textFile);
                        });
}

CellBlock ExamineesBlock(TColvane_Data& data, const std::vector<TestedExaminee>& examinees,
                         const std::function<void(int)>& progress)
{
    CellBlock block;
    block.reserve(examinees.size());
    for (const TestedExaminee& e : examinees) {
        CellRow row{cell(e.fio), cell(e.age), cell(e.sex), cell(e.group), {}, {}, {}};
        const QDate date = fromIsoDate(e.testDate);
        row[4] = date.isValid() ? CellValue{date} : cell(e.testDate);
        const auto stored = data.findRows(e.id);
        if (stored && !stored->first.isEmpty() && !stored->second.isEmpty()) {
            try {
                const ColorRow F = ReadColorRow(stored->first);
                const ColorRow S = ReadColorRow(stored->second);
                row[5] = qint64(CalcSO(F, S).level);
                row[6] = qint64(CalcVK(F, S).level);
            } catch (const DataFormatError& error) {
                throw DataFormatError(
                    QStringLiteral("%1 (испытуемый: %2)").arg(error.message(), excerpt(e.fio.toString())));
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
        Range model = sheet.range(8, 2, 8, 8);
        model.select();
        model.autoFill(sheet.range(8, 2, n + 7, 8));
    }
    sheet.range(QStringLiteral("B3"), QStringLiteral("B4")).setValues({{cell(dbName)}, {longDateTime(now())}});
    if (n > 0)
        sheet.range(8, 2, n + 7, 8).setValues(block);
}

QString ExportExaminees(const CellBlock& block, const QString& dbName)
{
    return buildAndShow(QStringLiteral("Colvane_DB.json"), QStringLiteral("Тест Люшера - ") + dbName,
                        [&](ToExcel& excel) { FillExamineesSheet(excel.worksheet(), block, dbName); });
}

} // namespace dovrel::colvane
