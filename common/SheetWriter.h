#pragma once
#include "SheetModel.h"

#include <QString>

namespace dovrel {

// Writes the sheet as a one-sheet .xlsx workbook (libxlsxwriter). The file appears complete or not at all: it is
// written beside the target under a temporary name and renamed at the end; an existing file of that name is
// replaced. Throws SpreadsheetError on any failure.
void writeWorkbook(const SheetModel& sheet, const QString& path);

} // namespace dovrel
