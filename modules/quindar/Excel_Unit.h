#pragma once
// The two workbooks of the module: one examinee's results (Templates/Quindar.json) and the primary stens of all
// tested examinees of an examinee database (Templates/Quindar_DB.json).

#include "Calc_Unit.h"

#include "ToExcel.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quindar {

class TQuindar_Data;

// One examinee's sheet: the particulars and the scores the results window shows (none when it shows none).
struct ExamineeSheet {
    QString fio;
    QString group;
    QString sex; // the code as passed in ("М", "Ж"), not the word the window shows
    int age = 0;
    QString testDate;
    std::optional<ExamineeScores> scores;
};

// B5:B9 the particulars, B13:S13 the raw scores, B17:Q17 the primary stens, B21:E21 the second-order stens.
void FillExamineeSheet(dovrel::Worksheet& sheet, const ExamineeSheet& examinee);

// The rows B..V of the all-examinees sheet, one per tested examinee of database idDb in the shell's order: FIO,
// AGE, SEX and GROUP as the examinee table holds them, the QUINDAR date, then the 16 primary stens (empty when the
// examinee has nothing stored). False when `progress` (examinees done, all of them) asks to stop; an examinee who
// cannot be scored throws the lookup's dovrel::ScoringError.
using Progress = std::function<bool(int done, int total)>;
bool CollectDatabaseRows(TQuindar_Data& data, int idDb, dovrel::CellBlock& rows, const Progress& progress = {});

// B3 the database's name, B4 the moment of the export ("5 марта 2003, 14:07 "), the rows from B8 on; the template's
// model row 8 is filled down over the rows when there is more than one.
void FillDatabaseSheet(dovrel::Worksheet& sheet, const QString& dbName, const QDateTime& stamp,
                       const dovrel::CellBlock& rows);

// dovrel::showWorkbook with the worksheet at hand.
void ShowWorkbook(const QString& templateName, const QString& title,
                  const std::function<void(dovrel::ToExcel& excel, dovrel::Worksheet& sheet)>& fill);

} // namespace quindar
