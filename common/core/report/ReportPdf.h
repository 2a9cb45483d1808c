#pragma once
#include "Report.h"

#include <QByteArray>
#include <QString>

namespace dovrel::report {

// The report as a PDF document (A4 portrait, text as text, the chart as vector graphics, fonts embedded).
QByteArray reportPdf(const Report& report);

// Writes the report's PDF to a file. The file is replaced only once the document is complete, so a failure
// leaves what was there before. Throws WriteError naming the file and the reason.
void writeReportPdf(const Report& report, const QString& path);

} // namespace dovrel::report
