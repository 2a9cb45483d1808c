#pragma once
// The research export of one examinee database: the data of every test in forms that R, SPSS, jamovi and Python
// read directly, with a codebook and syntax files that load it with its labels.
//
// What is written, and what is not:
// - each examinee with a result in at least one test is one row of the wide form and one row per scale of the long
//   form; examinees without any result are left out;
// - without names, an examinee is an anonymous code ("P0001"...) drawn afresh for every export: the rows are put in
//   a random order and numbered in that order, so neither a code nor the order of the rows says anything about the
//   examinee's name, database ID or place in the list, and two exports cannot be joined by their codes. Group names
//   are replaced by group numbers (G1, G2, ... in the order they first occur), since a group's name can name a
//   person ("Семья Ивановых"). Age, sex, test dates and scores are written;
// - with names (FIO) the rows keep the given order and carry the names, and group names are written;
//   group names alone can be asked for too.
// - text cells that a spreadsheet would take for a formula (beginning with =, +, -, @, a tab or a carriage return)
//   get an apostrophe in front; numbers are written as numbers, dates as ISO dates, with a decimal point, in UTF-8
//   without a byte order mark; a text's line breaks become blanks, so every record is one line.

#include "Research.h"

#include <QString>
#include <QStringList>

#include <functional>

class QRandomGenerator;

namespace dovrel::research {

enum class ExportFile {
    Wide,     // <base>_wide.csv: one row per examinee
    Long,     // <base>_long.csv: one row per examinee and scale
    Codebook, // <base>_codebook.csv: every variable with its label, type, range and value labels
    Spss,     // <base>.sps: loads the tables with their labels in SPSS
    R         // <base>.R: loads them as data frames with their labels in R
};

struct ExportOptions {
    QString folder;
    QString baseName = QStringLiteral("dovrel");
    std::vector<ExportFile> files{ExportFile::Wide, ExportFile::Long, ExportFile::Codebook, ExportFile::Spss,
                                  ExportFile::R};
    bool includeNames = false;      // "включить ФИО": names, the given order and group names
    bool includeGroupNames = false; // group names without the examinees' names
};

// The file a part of the export goes to, in the options' folder.
QString exportPath(const ExportOptions& options, ExportFile file);

// Work done and all the work; false asks the export to stop.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Writes the files the options choose (at least one of the two tables; the syntax files load the tables written
// with them) and returns their paths. Every file is first written in full beside its place and all of them replace
// what was there only at the end, so a cancel or a failure changes nothing: an empty list after a cancel. The codes
// and the order come from `random` (tests seed one), else from the system's secure source. Throws
// DataFormatError for malformed module data, WriteError for a base name that is not isPortableName() and for a
// file that cannot be written.
QStringList writeResearchExport(const Dataset& data, const ExportOptions& options, const Progress& progress = {},
                                QRandomGenerator* random = nullptr);

// One CSV field holding a text, on one line: line ends become blanks (SPSS reads one record per line), other control
// characters but a tab become U+FFFD, a text a spreadsheet would take for a formula gets an apostrophe in front, and
// a field holding a comma or a quote is quoted with its quotes doubled.
QString csvText(const QString& text);

// Whether a name can begin the export's file names: Latin letters, digits, "_", "-" and ".", so that R, SPSS and
// Python open the files in any locale and on any system.
bool isPortableName(const QString& name);

} // namespace dovrel::research
