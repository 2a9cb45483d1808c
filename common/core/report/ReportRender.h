#pragma once
#include "Report.h"

class QPagedPaintDevice;

namespace dovrel::report {

// Sets a device up for a report: A4 portrait without device margins (the report draws its own).
void setUpPage(QPagedPaintDevice& device);

struct Rendering {
    int pages = 0;
    double scale = 1; // below 1 when the report was set a little smaller to stay on one page
};

// Draws the report on the device's pages, starting on the current one (newPage between pages), across each page's
// full paint rectangle: a page header, on the first page the test's name and the examinee, the blocks in order,
// and a footer on every page (the page number, the date of printing and, for demonstration content, the notice).
// A report that would just overflow one page is set up to a fifth smaller to fit; a longer one breaks between
// table rows, text lines and blocks, keeping titles with what follows them. Throws WriteError when the device
// cannot be painted on.
Rendering renderReport(const Report& report, QPagedPaintDevice& device);

} // namespace dovrel::report
