// The printed report: what its PDF says (read back with pdftotext) in any locale, how it falls on pages, the
// chart as vector graphics, and the flag of demonstration content.
#include "ContentInfo.h"
#include "ReportPdf.h"
#include "ReportRender.h"
#include "Samples.h"
#include "TestSupport.h"
#include "WriteError.h"

#include "Database.h"

#include <QBuffer>
#include <QLocale>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

using namespace dovrel;
using namespace dovrel::report;
using dovrel::test::hasRow;
using dovrel::test::pdfText;

namespace {

// Renders into an in-memory buffer at 1200 dpi after `setUpPage`, so no file is touched. The
// returned `Rendering` carries the page count and scale. The PDF bytes are copied out only when
// the caller asks for them.
Rendering renderToPdf(const Report& report, QByteArray* pdf = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    setUpPage(writer);
    const Rendering r = renderReport(report, writer);
    if (pdf)
        *pdf = buffer.data();
    return r;
}

// The process as a psychologist's desktop runs it (Russian, decimal comma) or as C.
enum class Locale { C, Russian };

// Runs each parameterised test with both the C runtime locale and Qt's default locale set to
// either C or Russian. The previous settings are restored afterwards, so formatting must not
// depend on the process locale.
class ReportPdfTest : public ::testing::TestWithParam<Locale> {
protected:
    void SetUp() override
    {
        // The name is copied into a `std::string` because the pointer `setlocale` returns may be
        // overwritten by the later calls.
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (GetParam() == Locale::Russian) {
            // If the Russian locale is not installed, the test fails here rather than silently
            // running under another locale.
            ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr) << "./build.sh test generates ru_RU.UTF-8";
            QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        } else {
            std::setlocale(LC_ALL, "C");
            QLocale::setDefault(QLocale::c());
        }
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, previous_.c_str());
        // Qt's default goes back to the system locale, not to whatever it was before `SetUp`.
        QLocale::setDefault(QLocale::system());
    }

private:
    std::string previous_;
};

// Checks what every report prints in its header and footer: test name, examinee fields, print
// date, page count and the demonstration notice.
void expectCommon(const QString& text, const Report& report)
{
    for (const QString& s :
         {report.testName, QStringLiteral("Иванова Анна Сергеевна"), QStringLiteral("Женский"),
          QStringLiteral("Отдел кадров"), QStringLiteral("5 марта 2025"), QStringLiteral("дата печати: 6 марта 2025"),
          QStringLiteral("Страница 1 из 1"), kDemonstrationNotice})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << " is missing from\n" << text.toStdString();
    // `hasRow` requires the cells to appear together on one line, so the label and the age must be
    // set side by side.
    EXPECT_TRUE(hasRow(text, {QStringLiteral("Возраст:"), QStringLiteral("34")}));
}

// Every table row of the report, cell by cell, on one line of the PDF's text.
void expectTables(const QString& text, const Report& report)
{
    // Only `Table` blocks are checked; charts and text sections are skipped.
    for (const Block& block : report.blocks) {
        const auto* table = std::get_if<Table>(&block);
        if (!table)
            continue;
        EXPECT_TRUE(text.contains(table->title)) << table->title.toStdString();
        EXPECT_TRUE(hasRow(text, table->columns)) << table->columns.join(' ').toStdString();
        for (const QStringList& row : table->rows)
            EXPECT_TRUE(hasRow(text, row)) << row.join(' ').toStdString() << " is missing from\n" << text.toStdString();
    }
}

TEST_P(ReportPdfTest, SixteenFactorReportHoldsItsScores)
{
    const Report report = sample::quindarReport();
    QByteArray pdf;
    // Each sample report is expected to fit on a single page.
    EXPECT_EQ(renderToPdf(report, &pdf).pages, 1);
    const QString text = pdfText(pdf);
    expectCommon(text, report);
    expectTables(text, report);
    // The chart's scale names and each bar's sten, as text.
    EXPECT_TRUE(hasRow(text, {"A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"}));
    EXPECT_TRUE(text.contains(QStringLiteral("средние значения (стены 4–7)")));
}

TEST_P(ReportPdfTest, ColourTestReportHoldsIndicesAndInterpretation)
{
    const Report report = sample::colvaneReport();
    QByteArray pdf;
    EXPECT_EQ(renderToPdf(report, &pdf).pages, 1);
    const QString text = pdfText(pdf);
    expectCommon(text, report);
    expectTables(text, report);
    // Assumes the second block is the indices table, with the СО row first and the ВК row second.
    const auto& indices = std::get<Table>(report.blocks[1]);
    EXPECT_TRUE(hasRow(text, {QStringLiteral("(СО)"), indices.rows[0][1], indices.rows[0][2]}));
    EXPECT_TRUE(hasRow(text, {QStringLiteral("(ВК)"), indices.rows[1][1], indices.rows[1][2]}));
    // Because this runs under both locales, the comma shows that numbers are formatted the Russian
    // way whatever the process locale is.
    EXPECT_TRUE(indices.rows[0][1].contains(QLatin1Char(','))) << "a decimal comma";
    // A pair's label runs into its paragraph; every heading is there.
    const auto& paragraphs = std::get<TextSection>(report.blocks.back()).paragraphs;
    int labels = 0;
    // The bound `i + 1 < size` keeps `paragraphs[i + 1]` valid. It also means the last paragraph
    // is never examined, and an empty list runs no iterations.
    for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i) {
        if (paragraphs[i].style == Paragraph::Style::Label) {
            ++labels;
            // A label must be followed by a space and then the first 12 characters of its
            // paragraph, which proves they sit on the same line.
            EXPECT_TRUE(text.contains(paragraphs[i].text + QLatin1Char(' ') + paragraphs[i + 1].text.left(12)))
                << paragraphs[i].text.toStdString();
        }
        if (paragraphs[i].style == Paragraph::Style::Subheading) {
            // Only the first 40 characters are checked, because a long heading may wrap onto a
            // second line.
            EXPECT_TRUE(text.contains(paragraphs[i].text.left(40))) << paragraphs[i].text.toStdString();
        }
    }
    EXPECT_GE(labels, 4);
}

TEST_P(ReportPdfTest, InventoryReportHoldsRawAndTScores)
{
    const Report report = sample::sarvikReport();
    QByteArray pdf;
    EXPECT_EQ(renderToPdf(report, &pdf).pages, 1);
    const QString text = pdfText(pdf);
    expectCommon(text, report);
    expectTables(text, report);
    EXPECT_TRUE(text.contains(QStringLiteral("T = 50, среднее")));
}

// The suffixes "C" and "Russian" name each instantiation in the test output.
INSTANTIATE_TEST_SUITE_P(Locales, ReportPdfTest, ::testing::Values(Locale::C, Locale::Russian),
                         [](const auto& info) { return info.param == Locale::C ? "C" : "Russian"; });

TEST(ReportNumbers, RussianFormWhateverTheLocale)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Examples cover the expected rules. 0.125 rounds up to "0,13" and 2.5 to "3". -0.001 prints
    // as "0,00" with no minus sign. There is no digit grouping in 1234567. NaN prints as an empty
    // string.
    const Case cases[] = {{6.5, 2, "6,50"},    {1.25, 2, "1,25"}, {0.125, 2, "0,13"},      {-14, 0, "-14"},
                          {-0.001, 2, "0,00"}, {2.5, 0, "3"},     {1234567, 0, "1234567"}, {NAN, 2, ""}};
    test::RussianNumbers russian;
    // The same cases must give the same text under a Russian and a C default locale.
    QLocale::setDefault(QLocale(QLocale::Russian));
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
    QLocale::setDefault(QLocale::system());
}

// The chart is drawn, not pasted: no picture in the PDF, and its labels are text.
TEST(ReportChart, IsVectorGraphics)
{
    // PDF dictionaries may be written with or without a space before `/Image`, so both forms are
    // rejected.
    for (const Report& report : {sample::quindarReport(), sample::sarvikReport()}) {
        const QByteArray pdf = reportPdf(report);
        EXPECT_FALSE(pdf.contains("/Subtype /Image")) << report.testName.toStdString();
        EXPECT_FALSE(pdf.contains("/Subtype/Image")) << report.testName.toStdString();
    }
    const QString text = pdfText(reportPdf(sample::sarvikReport()));
    EXPECT_TRUE(hasRow(text, {"L", "F", "K", "1Hs", "2D", "3Hy", "4Pd", "5Mf", "6Pa", "7Pt", "8Sc", "9Ma", "0Si"}));
}

// A value off the chart's range is still written with its true value.
TEST(ReportChart, ValueOffTheRangeKeepsItsNumber)
{
    Report report = sample::sarvikReport();
    auto& chart = std::get<ProfileChart>(report.blocks[1]);
    // Puts a value above the range at index 10 and one below it at index 0. Each must still print
    // its exact number.
    chart.values[10] = 131;
    chart.values[0] = 12;
    const QString text = pdfText(reportPdf(report));
    EXPECT_TRUE(text.contains(QStringLiteral("131")));
    EXPECT_TRUE(text.contains(QStringLiteral("12")));
}

TEST(ReportFooter, NoticeOnlyForDemonstrationContent)
{
    Report report = sample::quindarReport();
    // With the flag off, the notice must disappear while the page-number footer stays.
    report.demonstrationContent = false;
    const QString text = pdfText(reportPdf(report));
    EXPECT_FALSE(text.contains(QStringLiteral("клинического значения")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из 1")));
}

// Paragraphs are added until the report no longer fits one page at full size: first it is set a little smaller
// and stays on one page; with more it goes to two pages at full size, each with its footer, the second with the
// running header, and no heading left alone at the foot of the first page.
TEST(ReportPages, ShrinksAJustOverflowingReportThenBreaksPagesCleanly)
{
    Report report = sample::colvaneReport();
    auto& text = std::get<TextSection>(report.blocks.back());
    const std::vector<Paragraph> more(text.paragraphs.begin() + 4, text.paragraphs.end());
    bool shrunk = false;
    Rendering r;
    // Appends copies of paragraphs 4 onward, rendering only after each body paragraph, so a
    // heading is never the last paragraph when a render is checked. The loop stops at the first
    // render that spills onto a second page, or after 40 rounds.
    for (int round = 0; round < 40; ++round) {
        for (const Paragraph& p : more) {
            text.paragraphs.push_back(p);
            if (p.style != Paragraph::Style::Body)
                continue;
            r = renderToPdf(report);
            // Records that some length fitted on one page only by being set at a scale below 1.
            if (r.pages == 1 && r.scale < 1)
                shrunk = true;
            if (r.pages > 1)
                break;
        }
        if (r.pages > 1)
            break;
    }
    EXPECT_TRUE(shrunk) << "a report just too long for one page is set smaller";
    // Once the report is too long to shrink, it must break into exactly two pages at full size.
    ASSERT_EQ(r.pages, 2);
    EXPECT_EQ(r.scale, 1);

    QByteArray pdf;
    renderToPdf(report, &pdf);
    const QString first = pdfText(pdf, 1);
    const QString second = pdfText(pdf, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Страница 1 из 2")));
    EXPECT_TRUE(second.contains(QStringLiteral("Страница 2 из 2")));
    EXPECT_TRUE(second.contains(kDemonstrationNotice));
    EXPECT_TRUE(second.contains(QStringLiteral("Цветовой тест · Иванова Анна Сергеевна")));
    EXPECT_TRUE(second.contains(QStringLiteral("Психолог:")));
    // The last line of text above the first page's footer is not a heading.
    QStringList lines = first.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Drops trailing blank, page-number and notice lines so that `last` is the final line of body
    // text on page 1.
    while (!lines.isEmpty() && (lines.last().trimmed().isEmpty() || lines.last().contains(QStringLiteral("Страница")) ||
                                lines.last().contains(kDemonstrationNotice)))
        lines.removeLast();
    ASSERT_FALSE(lines.isEmpty());
    const QString last = lines.last().trimmed();
    for (const Paragraph& p : text.paragraphs) {
        if (p.style == Paragraph::Style::Subheading) {
            // That final line must not be any part of a subheading, so no heading is left stranded
            // at the foot of the page.
            EXPECT_FALSE(p.text.contains(last)) << last.toStdString();
        }
    }
}

TEST(ReportFile, WritesAPdfAndRefusesAFolderThatIsNotThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчёт.pdf"));
    writeReportPdf(sample::sarvikReport(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every PDF file begins with "%PDF-".
    EXPECT_TRUE(file.read(5) == "%PDF-");
    // Writing into a subfolder that does not exist must throw `WriteError` rather than fail
    // quietly.
    EXPECT_THROW(writeReportPdf(sample::sarvikReport(), dir.filePath(QStringLiteral("нет/отчёт.pdf"))), WriteError);
}

// The shipped content says it is the demonstration set; content compiled from other tables does not.
TEST(ContentInfo, ShippedContentIsTheDemonstrationSet)
{
    for (const char* module : {"Quindar", "Colvane", "Sarvik"}) {
        // Each module's shipped content database is attached read-only under the schema name
        // "content", which is where `isDemonstrationContent` looks.
        const QString path = test::distFolder() + QStringLiteral("/DB/%1/content.db").arg(QLatin1String(module));
        auto db = Connection::inMemory();
        db->attachReadOnly(path, QStringLiteral("content"));
        EXPECT_TRUE(isDemonstrationContent(*db)) << module;
    }
}

TEST(ContentInfo, OtherContentIsNot)
{
    struct Case {
        const char* name;
        const char* sql; // made in the attached database
    };
    // Each case removes one condition: the About table, a Demonstration value other than '0', a
    // Demonstration row, or the Name column. Every case must read as non-demonstration content.
    const Case cases[] = {
        {"no About table", "CREATE TABLE Keys (x INTEGER)"},
        {"flag off", "CREATE TABLE About (Name TEXT, Value TEXT); INSERT INTO About VALUES ('Demonstration', '0')"},
        {"other rows", "CREATE TABLE About (Name TEXT, Value TEXT); INSERT INTO About VALUES ('Version', '1')"},
        {"other columns", "CREATE TABLE About (Key TEXT, Value TEXT); INSERT INTO About VALUES ('Demonstration', '1')"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("content.db"));
        {
            Connection make(path, Connection::Mode::Create);
            make.exec(QString::fromUtf8(c.sql));
        }
        auto db = Connection::inMemory();
        db->attachReadOnly(path, QStringLiteral("content"));
        EXPECT_FALSE(isDemonstrationContent(*db)) << c.name;
    }
}

} // namespace
