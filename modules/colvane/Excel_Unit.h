#pragma once
// The two workbooks of the module: one examinee's results (from the results window) and the levels of every tested
// examinee of an examinee database (from ExportToExcel). Both are built from the templates in Templates/ and shown
// with the spreadsheet program; the module keeps no copy.

#include "Data_Frm.h"
#include "Report_Unit.h"
#include "ToExcel.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace dovrel::colvane {

// What the results window shows, as the one-examinee workbook takes it.
struct ResultWorkbook {
    QString fio;
    QString group;
    QString sex; // the letter, "М" or "Ж"
    int age = 0;
    QString testDate;                              // "5 марта 2003"
    InputTable input;                              // both rows, signs and marks by position
    std::array<std::array<QString, 3>, 2> results; // parameter, value, level of СО and ВК
    QString interpretationHtml;                    // the interpretation as the results window holds it (rich text)
};

// Fills worksheet 1 of a workbook made from Templates/Colvane.json.
void FillResultSheet(Worksheet& sheet, const ResultWorkbook& book);
// Builds the one-examinee workbook, interpretation included, and shows it; returns the file written.
QString ExportResult(const ResultWorkbook& book);

// One row per examinee: name, age, sex, group, date of the test, level of СО, level of ВК (levels empty when the
// examinee has no stored rows). progress(k) is called after the k-th examinee.
CellBlock ExamineesBlock(TColvane_Data& data, const std::vector<ShellExaminee>& examinees,
                         const std::function<void(int)>& progress = {});
// Fills worksheet 1 of a workbook made from Templates/Colvane_DB.json.
void FillExamineesSheet(Worksheet& sheet, const CellBlock& block, const QString& dbName);
// Builds the all-examinees workbook of database dbName and shows it; returns the file written.
QString ExportExaminees(const CellBlock& block, const QString& dbName);

} // namespace dovrel::colvane
