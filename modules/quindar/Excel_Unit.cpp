#include "Excel_Unit.h"

#include "Data_Frm.h"

#include "RuDate.h"
#include "StoredValue.h"
#include "Workbook.h"

namespace quindar {

namespace {

template <std::size_t N>
dovrel::CellRow cells(const std::array<int, N>& values)
{
    dovrel::CellRow row;
    for (int v : values)
        row.emplace_back(static_cast<qint64>(v));
    return row;
}

dovrel::CellRow emptyCells(int count)
{
    return dovrel::CellRow(count);
}

} // namespace

void FillExamineeSheet(dovrel::Worksheet& sheet, const ExamineeSheet& e)
{
    sheet.range(QStringLiteral("B5"), QStringLiteral("B5")).setValue(e.fio);
    sheet.range(QStringLiteral("B6"), QStringLiteral("B6")).setValue(e.group);
    sheet.range(QStringLiteral("B7"), QStringLiteral("B7")).setValue(e.sex);
    sheet.range(QStringLiteral("B8"), QStringLiteral("B8")).setValue(static_cast<qint64>(e.age));
    sheet.range(QStringLiteral("B9"), QStringLiteral("B9")).setValue(e.testDate);
    sheet.range(QStringLiteral("B13"), QStringLiteral("S13"))
        .setValues({e.scores ? cells(e.scores->raw) : emptyCells(ScaleCount)});
    sheet.range(QStringLiteral("B17"), QStringLiteral("Q17"))
        .setValues({e.scores ? cells(e.scores->stens) : emptyCells(PrimaryCount)});
    sheet.range(QStringLiteral("B21"), QStringLiteral("E21"))
        .setValues({e.scores ? cells(e.scores->second) : emptyCells(SecondCount)});
}

bool CollectDatabaseRows(TQuindar_Data& data, int idDb, dovrel::CellBlock& rows, const Progress& progress)
{
    const std::vector<dovrel::ShellExaminee> examinees = TQuindar_Data::testedExaminees(idDb);
    const QHash<int, UserRow> stored = data.allUsers();
    const int total = static_cast<int>(examinees.size());
    rows.clear();
    rows.reserve(examinees.size());
    for (int i = 0; i < total; ++i) {
        if (progress && !progress(i, total))
            return false;
        const dovrel::ShellExaminee& e = examinees[i];
        dovrel::CellRow row{e.fio, e.age, e.sex, e.group, e.testDateCell()};
        const auto found = stored.constFind(e.id);
        if (found == stored.constEnd()) {
            row.resize(5 + PrimaryCount);
            rows.push_back(std::move(row));
            continue;
        }
        ExamineeScores scores;
        try {
            const UserRow opened = data.openRow(*found, e);
            ScoreExaminee(data, opened, e.sexText, e.ageValue.value_or(0), false, scores);
        } catch (const dovrel::DataFormatError& error) {
            throw dovrel::DataFormatError(
                QStringLiteral("Тестируемый «%1»: %2").arg(dovrel::excerpt(e.fioText), error.message()));
        }
        for (int s : scores.stens)
            row.emplace_back(static_cast<qint64>(s));
        rows.push_back(std::move(row));
    }
    if (progress)
        progress(total, total);
    return true;
}

void FillDatabaseSheet(dovrel::Worksheet& sheet, const QString& dbName, const QDateTime& stamp,
                       const dovrel::CellBlock& rows)
{
    const int n = static_cast<int>(rows.size());
    if (n > 1) {
        dovrel::Range model = sheet.range(8, 2, 8, 22); // B8:V8
        model.select();
        model.autoFill(sheet.range(8, 2, n + 7, 22), dovrel::xl::FillDefault);
    }
    sheet.range(QStringLiteral("B3"), QStringLiteral("B3")).setValue(dbName);
    sheet.range(QStringLiteral("B4"), QStringLiteral("B4")).setValue(dovrel::longDateTime(stamp));
    // No examinee: the titled sheet without data rows.
    if (n > 0)
        sheet.range(QStringLiteral("B8"), QStringLiteral("V") + QString::number(n + 7)).setValues(rows);
}

void ShowWorkbook(const QString& templateName, const QString& title,
                  const std::function<void(dovrel::ToExcel& excel, dovrel::Worksheet& sheet)>& fill)
{
    dovrel::showWorkbook(templateName, title, [&](dovrel::ToExcel& excel) { fill(excel, excel.worksheet()); });
}

} // namespace quindar
