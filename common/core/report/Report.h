#pragma once
// One examinee's printable report as data: the header (program, test, examinee, test date), a sequence of blocks
// (titled tables, a profile chart, text sections) and what the footer must say. A module fills it from what its
// results window shows; ReportRender.h lays it out on pages.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <variant>
#include <vector>

namespace dovrel::report {

// The examinee as the results window shows it.
struct Examinee {
    QString fio;
    QString sex; // the stored code, "М" or "Ж"; the report writes the word
    int age = 0;
    QString group;
    QString testDate; // as the module shows it ("5 марта 2003", ModuleExaminee::TestDate); empty: none
};

// A table as a results window shows it: an optional title above, a row of column titles, rows of cell texts.
// With rowTitles the first cell of every row (and the first column title) is a row title: left-aligned on grey,
// the other cells centred. Cells hold finished texts: format numbers with formatNumber().
struct Table {
    QString title;
    QStringList columns;
    QList<QStringList> rows;
    bool rowTitles = false;
};

// A horizontal line across a chart at a value (the bounds of the average range, a mean).
struct ChartLine {
    enum class Style { Solid, Dashed, Dotted };
    double value = 0;
    Style style = Style::Dashed;
    bool emphasised = true; // red; otherwise navy
    QString label;          // in the legend under the chart; none when empty
};

// A shaded stretch of the value axis (the average range of the scale).
struct ChartBand {
    double from = 0;
    double to = 0;
    QString label; // in the legend under the chart; none when empty
};

// A profile chart drawn as vector graphics from plain data: one point per scale, over a fixed value range with
// a tick every `step`. Values outside the range are drawn at its edge and labelled with their true value.
struct ProfileChart {
    enum class Kind {
        Bars,   // a bar per scale from the bottom of the range (stens)
        Profile // a line through the points (T-scores)
    };
    QString title;
    Kind kind = Kind::Profile;
    QStringList labels;         // one per scale, under the axis
    std::vector<double> values; // one per label; NaN: no value (no point, no bar, the line breaks)
    double minimum = 0;
    double maximum = 10;
    double step = 1;
    int decimals = 0;  // of the value written at each point
    QString axisTitle; // along the value axis ("Стены", "T-баллы")
    std::vector<ChartBand> bands;
    std::vector<ChartLine> lines;
    std::vector<int> breaksBefore; // Profile: no segment joins point i-1 to point i for these i
};

// One paragraph of a text section.
struct Paragraph {
    enum class Style {
        Heading,    // a heading inside the section
        Subheading, // a smaller one ("СО:", a function group's heading)
        Label,      // a short bold lead; run into the Body paragraph that follows it ("+3+4")
        Body        // running text
    };
    Style style = Style::Body;
    QString text; // plain text; a line break starts a new line within the paragraph
};

// A titled section of running text (the colour test's interpretation).
struct TextSection {
    QString title;
    std::vector<Paragraph> paragraphs;
};

using Block = std::variant<Table, ProfileChart, TextSection>;

struct Report {
    QString testName; // the test as its module names it
    Examinee examinee;
    std::vector<Block> blocks{};
    // The module's content database is the shipped demonstration set (isDemonstrationContent): every page then
    // says that the scores have no clinical meaning.
    bool demonstrationContent = false;
    QDate printDate{};         // the date in the footer; today's when invalid
    bool signatureLine = true; // ends with a line for the psychologist's name and signature
};

// A number as a Russian reader writes it, whatever the process's locale: a decimal comma, no grouping, "-" before
// a negative one; `decimals` digits after the comma, rounded half away from zero. NaN gives an empty text.
QString formatNumber(double value, int decimals = 0);

// "Мужской" for "М", "Женский" otherwise, as the results windows show the sex.
QString sexWord(const QString& sexCode);

// The program's name in headers and footers.
inline const QString kProgramName = QStringLiteral("Dovrel");
// The footer's line while demonstration content is installed.
inline const QString kDemonstrationNotice =
    QStringLiteral("Демонстрационное содержание теста: баллы не имеют клинического значения.");

} // namespace dovrel::report
