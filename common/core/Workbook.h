#pragma once
// The way every module writes a workbook: connect, make it from a template, fill it, show it, disconnect, on every
// path; and the chart of a results window placed through the template's "AddPict1".

#include "ToExcel.h"

#include <QImage>
#include <QString>

#include <functional>

namespace dovrel {

// Makes a workbook from Templates/<templateName> (a blank one for an empty name), lets `fill` write it and shows it
// under `title`. Once the workbook exists it is shown also when filling failed, so the user sees what was written;
// the connection is closed on every path and the first failure is passed on. Returns the file shown.
QString showWorkbook(const QString& templateName, const QString& title, const std::function<void(ToExcel&)>& fill);

// Runs the template's "AddPict1" with a picture (a chart drawn by the caller). The picture goes through a PNG file
// named `fileName` in a private temporary folder, removed before this returns whatever happens; the workbook keeps
// its own copy. Failures throw SpreadsheetError.
void addPicture(ToExcel& excel, const QImage& picture, const QString& fileName);

} // namespace dovrel
