#pragma once
// One examinee's report, as the results window shows it and the one-examinee workbook writes it: the input table
// (both rows, signs, marks), the two indices, and the interpretation assembled line by line.

#include "Calc_Unit.h"

#include "Report.h"
#include "ResearchHandOver.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

namespace dovrel::colvane {

class TColvane_Data;

// One line of the interpretation text, with the look it is given.
struct InterpretLine {
    enum Style {
        Title,     // centred, navy, size 12, bold
        Caption,   // navy, size 9, bold: "СО:", "ВК:", group headings
        PairLabel, // navy, size 8, bold: "+3+4", "+3-7"
        Text       // black, size 8, regular
    };
    Style style = Text;
    QString text;
    bool operator==(const InterpretLine&) const = default;
};

// Looks up the paragraph of a function group and colour pair (GetInterpret on the module database).
using InterpretLookup = std::function<QString(QChar code, int a, int b)>;

// The input table's four rows by position 1..8: first row, second row, signs, marks.
using InputTable = std::array<std::array<QString, 8>, 4>;
QString InputTitle(int row); // 0..3: "1-ый цветовой ряд", "2-ой цветовой ряд", "Группы цветов", "Ряд комп. и тревог"
QString ResultTitle(int row); // 0..1: "Суммарное отклонение от аутогенной нормы (СО)", "Вегетативный коэффициент (ВК)"

struct TestReport {
    ColorRow first{};
    ColorRow second{};
    SignRow signs;
    SignRow marks;
    IndexValue so;
    IndexValue vk;

    InputTable inputTable() const;
};

// Scores two rows.
TestReport MakeTestReport(const ColorRow& F, const ColorRow& S);

// The interpretation lines of a scoring: the two level texts, then each function group's pairs and paragraphs.
std::vector<InterpretLine> BuildInterpretation(const IndexValue& so, const IndexValue& vk, const SignRow& signs,
                                               const InterpretLookup& lookup);

// The label of a pair: "+3+4" in the groups "+", "*", "=", "-"; "+3-7" in the group "\".
QString PairLabel(QChar code, const ColorPair& pair);

// Writes the lines into a rich-text document, one paragraph each, replacing what it held.
void WriteInterpretation(QTextDocument& document, const std::vector<InterpretLine>& lines);

// The test's name in reports and research data.
QString TestTitle();

// The printable report of the results window: the input table, the two indices with their levels and the
// interpretation (only the examinee when the window shows no ranking).
report::Report ExamineeReport(const report::Examinee& examinee, const std::optional<TestReport>& result,
                              const std::vector<InterpretLine>& interpretation, bool demonstrationContent);

// The module's scales for research: SO and VK, each a value with its level.
research::Test ResearchTest(bool demonstrationContent);

// SO and VK with their levels for every examinee of database idDb with a COLVANE date and a stored ranking.
// Nothing when `progress` asks to stop; a damaged ranking throws DataFormatError naming the examinee.
std::optional<research::TestResults> CollectResearchData(TColvane_Data& data, int idDb,
                                                         const research::CountProgress& progress);

} // namespace dovrel::colvane
