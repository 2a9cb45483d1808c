#pragma once
// Workbook templates: JSON files in Templates/ that lay out worksheet 1 of a new workbook (titles, labels, formats,
// widths, the model row of a table) and name the macros the workbook offers. The format is described in
// templates/README.md of the source tree.

#include "SheetModel.h"

#include <QString>

#include <map>

namespace dovrel {

// The macros a workbook offers: what each does is fixed by its name, where it works by its area.
enum class MacroKind { AddPicture, AddText };
struct TemplateMacro {
    MacroKind kind;
    Rect area;
};
using TemplateMacros = std::map<QString, TemplateMacro>;

// Lays the template out on an empty sheet and returns its macros. Throws SpreadsheetError when the file is missing
// or not a well-formed template (the message names the file and the fault).
TemplateMacros loadTemplate(const QString& path, SheetModel& sheet);

// A workbook with one empty sheet, as a spreadsheet program makes it.
void prepareBlankSheet(SheetModel& sheet);

} // namespace dovrel
