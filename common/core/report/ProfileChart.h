#pragma once
#include "Report.h"
#include "ReportLook.h"

#include <QRectF>

class QPainter;

namespace dovrel::report {

// Draws a profile chart into `area` with vector operations only (lines, paths, text), so it stays sharp at any
// zoom and its labels stay text in a PDF. An empty or malformed chart (no labels, an empty range) draws nothing.
void paintProfileChart(QPainter& painter, const QRectF& area, const ProfileChart& chart, const Look& look);

} // namespace dovrel::report
