/*
 * Turns a Report into a print preview or a PDF file, and builds the buttons that start these.
 * makeResultButtons includes makeReportButtons, whose click handlers build a fresh report through
 * `build` and then call printReport or saveReportPdf. Each step runs inside guarded(), and
 * printing or saving follows only when the build returned true. suggestedPdfName supplies the save
 * dialog's starting file name.
 */
#include "ReportPrint.h"

#include "ReportPdf.h"
#include "ReportRender.h"

#include "Dialogs.h"
#include "ModuleKit.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include <exception>

namespace dovrel::report {

void printReport(QWidget* parent, const Report& report)
{
    guarded(parent, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setFullPage(true); // the report draws its own margins, from the paper's edge
        setUpPage(printer);
        printer.setDocName(report.testName + QStringLiteral(" — ") + report.examinee.fio);
        QPrintPreviewDialog preview(&printer, parent);
        preview.setObjectName(QStringLiteral("Print_Preview"));
        preview.setWindowTitle(QStringLiteral("Печать: предварительный просмотр"));
        // With no primary screen the preview keeps Qt's default size.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            // The width is about a page's proportion of the height, capped by the screen width.
            // With 1920×1040 available: width = min(1920, 780+120) = 900, height = 936.
            preview.resize(std::min(room.width(), room.height() * 3 / 4 + 120), room.height() * 9 / 10);
        }
        // Painting runs inside Qt's signal: an exception must not cross it, so it is kept and passed on after.
        std::exception_ptr failure;
        // The lambda captures `report` and `failure` by reference, which holds because exec()
        // blocks until the preview closes. The preview can ask for painting more than once, and a
        // later failure replaces an earlier one.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
            try {
                renderReport(report, *target);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        preview.exec();
        // It is rethrown inside guarded, so it ends there like any other failure of the print.
        if (failure)
            std::rethrow_exception(failure);
    });
}

QString suggestedPdfName(const Report& report)
{
    QStringList parts;
    // The parts keep this order, and blank ones are dropped. A name "Иванов" with an empty test
    // and date "1.2" gives "Иванов — 1.2.pdf".
    for (const QString& part : {report.examinee.fio, report.testName, report.examinee.testDate})
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    QString name = parts.isEmpty() ? QStringLiteral("Отчёт") : parts.join(QStringLiteral(" — "));
    // Control characters and the characters Windows forbids become "_", for example "a/b" becomes
    // "a_b".
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    name = name.left(150);
    // Windows drops trailing dots and spaces from a file name, so they are removed after the cut
    // to 150 characters.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name + QStringLiteral(".pdf");
}

bool saveReportPdf(QWidget* parent, const Report& report, const QString& folder)
{
    const QString start =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : folder;
    QFileDialog dialog(parent, QStringLiteral("Сохранить отчёт в PDF"), QDir(start).filePath(suggestedPdfName(report)),
                       QStringLiteral("Документ PDF (*.pdf)"));
    dialog.setObjectName(QStringLiteral("SavePdf_Dialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // A cancelled dialog returns false without any message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().constFirst();
    // True only when writing the PDF threw nothing.
    return guarded(parent, [&] { writeReportPdf(report, path); });
}

void ReportButtons::setEnabled(bool enabled) const
{
    print->setEnabled(enabled);
    pdf->setEnabled(enabled);
}

ReportButtons makeReportButtons(QWidget* window, const std::function<Report()>& build)
{
    ReportButtons buttons{new QPushButton(QStringLiteral("Печать..."), window),
                          new QPushButton(QStringLiteral("Сохранить PDF..."), window)};
    buttons.print->setObjectName(QStringLiteral("Print_But"));
    setHint(buttons.print, QStringLiteral("Напечатать отчёт о результатах"));
    buttons.pdf->setObjectName(QStringLiteral("Pdf_But"));
    setHint(buttons.pdf, QStringLiteral("Сохранить отчёт о результатах в файл PDF"));
    // Without this they would act as default buttons in a dialog, and Enter could start a print.
    for (QPushButton* b : {buttons.print, buttons.pdf})
        b->setAutoDefault(false);
    // `build` is copied into each lambda, so it outlives this call. `window` as the context ends
    // each connection along with the window.
    QObject::connect(buttons.print, &QPushButton::clicked, window, [window, build] {
        Report report;
        // A throwing build is stopped here, and nothing is printed for that click.
        if (guarded(window, [&] { report = build(); }))
            printReport(window, report);
    });
    QObject::connect(buttons.pdf, &QPushButton::clicked, window, [window, build] {
        Report report;
        if (guarded(window, [&] { report = build(); }))
            saveReportPdf(window, report);
    });
    return buttons;
}

ResultButtons makeResultButtons(QWidget* window, const std::function<Report()>& build)
{
    ResultButtons buttons;
    buttons.excel = new QPushButton(spreadsheetIcon(), QStringLiteral("Экспорт"), window);
    buttons.excel->setObjectName(QStringLiteral("Excel_But"));
    buttons.excel->setFont(boldFont(buttons.excel->font()));
    buttons.excel->setAutoDefault(false);
    buttons.report = makeReportButtons(window, build);
    buttons.close = new QPushButton(QStringLiteral("&Закрыть"), window);
    buttons.close->setObjectName(QStringLiteral("Close_But"));
    // Enter closes the window, since the other buttons are not auto-default.
    buttons.close->setDefault(true);
    // The row has no parent: the window adds it to its own layout, which then owns it.
    buttons.row = new QHBoxLayout;
    buttons.row->addWidget(buttons.excel);
    buttons.row->addWidget(buttons.report.print);
    buttons.row->addWidget(buttons.report.pdf);
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.close);
    return buttons;
}

} // namespace dovrel::report
