#pragma once
// The results windows' "Печать..." and "Сохранить PDF..." for a report.

#include "Report.h"

#include <QString>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace dovrel::report {

// "Печать...": the print preview of the report at the size it will print; its print button lets the user choose
// the printer (or a file) and prints. A failure shows the general error box.
void printReport(QWidget* parent, const Report& report);

// "Сохранить PDF...": asks where to save, suggesting suggestedPdfName() in `folder` (the user's documents when
// empty), and writes the PDF. True when written; a failure shows the general error box.
bool saveReportPdf(QWidget* parent, const Report& report, const QString& folder = {});

// "<ФИО> — <test> — <test date>.pdf" ("Иванова Анна Сергеевна — Цветовой тест — 5 марта 2025.pdf") without the
// characters a file name cannot hold on Windows or Linux.
QString suggestedPdfName(const Report& report);

// The two buttons of a results window, "Печать..." (Print_But) and "Сохранить PDF..." (Pdf_But), children of
// `window`: each builds the report afresh with `build` when pressed, so it holds what the window shows then.
struct ReportButtons {
    QPushButton* print = nullptr;
    QPushButton* pdf = nullptr;
    void setEnabled(bool enabled) const;
};
ReportButtons makeReportButtons(QWidget* window, const std::function<Report()>& build);

// The foot row of a results window: "Экспорт" (Excel_But: bold, the spreadsheet icon) and the report buttons at
// the left, "&Закрыть" (Close_But, the default button) at the right. The window connects Экспорт and Закрыть.
struct ResultButtons {
    QPushButton* excel = nullptr;
    ReportButtons report;
    QPushButton* close = nullptr;
    QHBoxLayout* row = nullptr;
};
ResultButtons makeResultButtons(QWidget* window, const std::function<Report()>& build);

} // namespace dovrel::report
