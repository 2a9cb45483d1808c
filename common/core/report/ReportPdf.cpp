/*
 * Turns a Report into PDF, either as bytes in a memory buffer or as a file that QSaveFile replaces
 * only on commit. Both paths share one writer setup: a 1200 dpi A4 page from setUpPage, then
 * renderReport.
 */
#include "ReportPdf.h"

#include "ReportRender.h"
#include "WriteError.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

namespace dovrel::report {

namespace {

void writeTo(const Report& report, QIODevice& out)
{
    QPdfWriter pdf(&out);
    pdf.setCreator(kProgramName);
    pdf.setTitle(report.testName + QStringLiteral(" — ") + report.examinee.fio);
    // The resolution is set before the layout is built, because Look derives every length from the
    // device's logical dpi.
    pdf.setResolution(1200);
    setUpPage(pdf);
    renderReport(report, pdf);
}

} // namespace

QByteArray reportPdf(const Report& report)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeTo(report, buffer);
    return buffer.data();
}

void writeReportPdf(const Report& report, const QString& path)
{
    QSaveFile file(path);
    auto fail = [&] {
        throw WriteError(QStringLiteral("Не удалось записать файл «%1»: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    // If rendering throws, the QSaveFile is destroyed without a commit, so the earlier file stays
    // as it was.
    writeTo(report, file);
    if (!file.commit())
        fail();
}

} // namespace dovrel::report
