// Writes the sample reports as PDF files and a research export of twelve made-up examinees into a folder, to look
// at them: report_samples <folder>
#include "ReportPdf.h"
#include "ResearchExport.h"
#include "Samples.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_samples <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    dovrel::report::writeReportPdf(dovrel::sample::quindarReport(), folder.filePath(QStringLiteral("quindar.pdf")));
    dovrel::report::writeReportPdf(dovrel::sample::colvaneReport(), folder.filePath(QStringLiteral("colvane.pdf")));
    dovrel::report::writeReportPdf(dovrel::sample::sarvikReport(), folder.filePath(QStringLiteral("sarvik.pdf")));
    // A longer interpretation, to see how pages break.
    dovrel::report::Report longer = dovrel::sample::colvaneReport();
    auto& text = std::get<dovrel::report::TextSection>(longer.blocks.back());
    const auto paragraphs = text.paragraphs;
    text.paragraphs.insert(text.paragraphs.end(), paragraphs.begin() + 4, paragraphs.end());
    text.paragraphs.insert(text.paragraphs.end(), paragraphs.begin() + 4, paragraphs.end());
    dovrel::report::writeReportPdf(longer, folder.filePath(QStringLiteral("colvane_two_pages.pdf")));
    dovrel::research::ExportOptions options;
    options.folder = folder.path();
    options.baseName = QStringLiteral("research");
    dovrel::research::writeResearchExport(dovrel::sample::dataset(12), options);
    return 0;
}
