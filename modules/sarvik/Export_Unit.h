#pragma once
// The inventory's two workbooks: one examinee's results with the profile picture (from the template sarvik.json),
// and the T-scores of every examinee of an examinee database (on a blank sheet).
// Both are built in memory and shown by the spreadsheet layer; nothing else is saved.
#include "Data_Frm.h"
#include "ToExcel.h"

#include <QImage>
#include <QStringList>

#include <functional>

namespace sarvik {

// One examinee's results as the results window shows them.
struct ExamineeResults {
    QString fio;
    QString group;
    QString sex; // "М" or "Ж" as the shell passed it
    int age = 0;
    QString testDate;
    QStringList rawScores; // 13 texts, exactly as the grid of raw scores shows them
    QStringList tScores;   // 13 texts, exactly as the grid of T-scores shows them
};

// Fills the cells B5:B9 and C12:O13 of a workbook made from sarvik.json and places the picture with the template's
// "AddPict1".
void BuildOneExaminee(dovrel::ToExcel& excel, const ExamineeResults& results, const QImage& profile);
// Builds and shows the workbook of one examinee; returns the file shown.
QString ExportOneExaminee(const ExamineeResults& results, const QImage& profile);

// Called after each examinee: (examinees done, examinees in all).
using Progress = std::function<void(int done, int total)>;

// The rows of the list: every examinee of the database in the order of their ids with the T-scores by each one's
// own sex (empty for an examinee without a row).
dovrel::CellBlock CollectAllExaminees(TSarvik_Data& data, int idDb, const Progress& progress = {});
// Writes the list on a blank sheet formatted as the psychologists' list has always been.
void FillAllExaminees(dovrel::Worksheet& sheet, const dovrel::CellBlock& rows, const QString& dbName);
// Both, on a blank workbook of `excel`.
void BuildAllExaminees(dovrel::ToExcel& excel, TSarvik_Data& data, int idDb, const QString& dbName,
                       const Progress& progress = {});
// Builds and shows the list; returns the file shown.
QString ExportAllExaminees(TSarvik_Data& data, int idDb, const QString& dbName, const Progress& progress = {});

} // namespace sarvik
