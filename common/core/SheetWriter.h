#pragma once
#include "SheetModel.h"

#include <QString>

namespace dovrel {

// Writes the sheet as a one-sheet .xlsx workbook (libxlsxwriter). The file appears complete or not at all: it is
// written beside the target under a temporary name and renamed over it at the end, so an existing file of that name
// is replaced in one step and never lost on the way. Throws SpreadsheetError on any failure.
void writeWorkbook(const SheetModel& sheet, const QString& path);

} // namespace dovrel
