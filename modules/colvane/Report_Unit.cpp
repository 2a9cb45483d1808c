/*
 * Turns two colour rows into what the module shows and exports. MakeTestReport derives signs,
 * marks, СО and ВК from the rows, and inputTable lays rows, signs and marks out as four rows of
 * eight positions. BuildInterpretation makes a list of styled lines, looking up each colour pair's
 * text through a function the caller supplies. Those lines go either into a QTextDocument for the
 * results window or into report blocks, while CollectResearchData scores each tested examinee of a
 * database.
 */
#include "Report_Unit.h"

#include "Data_Frm.h"
#include "StoredValue.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace dovrel::colvane {

QString InputTitle(int row)
{
    static const char* const titles[4] = {"1-ый цветовой ряд", "2-ой цветовой ряд", "Группы цветов",
                                          "Ряд комп. и тревог"};
    return row >= 0 && row < 4 ? QString::fromUtf8(titles[row]) : QString();
}

QString ResultTitle(int row)
{
    static const char* const titles[2] = {"Суммарное отклонение от аутогенной нормы (СО)",
                                          "Вегетативный коэффициент (ВК)"};
    return row >= 0 && row < 2 ? QString::fromUtf8(titles[row]) : QString();
}

InputTable TestReport::inputTable() const
{
    InputTable table;
    // At position p, rows 0 and 1 hold the colour numbers as text, row 2 holds the group sign and
    // row 3 the mark.
    for (int p = 0; p < 8; ++p) {
        table[0][p] = QString::number(first[p]);
        table[1][p] = QString::number(second[p]);
        table[2][p] = signs[p];
        table[3][p] = marks[p];
    }
    return table;
}

TestReport MakeTestReport(const ColorRow& F, const ColorRow& S)
{
    TestReport r;
    r.first = F;
    r.second = S;
    r.signs = CalcGroups(F, S);
    r.marks = CalcAnxiety(F, S);
    r.so = CalcSO(F, S);
    r.vk = CalcVK(F, S);
    return r;
}

QString PairLabel(QChar code, const ColorPair& pair)
{
    // Only the backslash code gives different signs, so the pair (3, 4) becomes "+3-4". Any other
    // code is repeated, so code '+' with (3, 4) gives "+3+4".
    const bool stress = code == QLatin1Char('\\');
    const QChar a = stress ? QLatin1Char('+') : code;
    const QChar b = stress ? QLatin1Char('-') : code;
    return a + QString::number(pair.first) + b + QString::number(pair.second);
}

std::vector<InterpretLine> BuildInterpretation(const IndexValue& so, const IndexValue& vk, const SignRow& signs,
                                               const InterpretLookup& lookup)
{
    // These head lines are always present, even when no function group has pairs.
    std::vector<InterpretLine> lines{
        {InterpretLine::Title, QStringLiteral("Интерпретация")},
        {InterpretLine::Caption, QStringLiteral("СО:")},
        {InterpretLine::Text, SOLevelText(so.level)},
        {InterpretLine::Caption, QStringLiteral("ВК:")},
        {InterpretLine::Text, VKLevelText(vk.level)},
    };
    for (const FunctionGroup& group : FunctionGroups()) {
        const std::vector<ColorPair> pairs = GetPairs(signs, group.code);
        // A group with no pairs adds no caption; otherwise each pair adds a label line and a text
        // line, with the text exactly as lookup returns it, even when empty.
        if (pairs.empty())
            continue;
        lines.push_back({InterpretLine::Caption, group.heading});
        for (const ColorPair& pair : pairs) {
            lines.push_back({InterpretLine::PairLabel, PairLabel(group.code, pair)});
            lines.push_back({InterpretLine::Text, lookup(group.code, pair.first, pair.second)});
        }
    }
    return lines;
}

void WriteInterpretation(QTextDocument& document, const std::vector<InterpretLine>& lines)
{
    // The cleared document already has one empty block; the first line takes it over instead of
    // inserting a new one, so no blank paragraph comes first.
    document.clear();
    QTextCursor cursor(&document);
    const QColor navy(0, 0, 128);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const InterpretLine& line = lines[i];
        QTextBlockFormat block;
        block.setAlignment(line.style == InterpretLine::Title ? Qt::AlignHCenter : Qt::AlignLeft);
        if (line.style == InterpretLine::Caption)
            block.setTopMargin(6); // a little air above each section
        QTextCharFormat chars;
        chars.setForeground(line.style == InterpretLine::Text ? QColor(Qt::black) : navy);
        chars.setFontWeight(line.style == InterpretLine::Text ? QFont::Normal : QFont::Bold);
        // Point sizes are 12 for the title, 9 for captions, and 8 for pair labels and texts; pair
        // labels are bold navy like captions and the title.
        chars.setFontPointSize(line.style == InterpretLine::Title ? 12 : line.style == InterpretLine::Caption ? 9 : 8);
        if (i == 0) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
        } else {
            cursor.insertBlock(block, chars);
        }
        // The character format is passed again so the inserted text carries it, not only the
        // block.
        cursor.insertText(line.text, chars);
    }
}

QString TestTitle()
{
    return QStringLiteral("Цветовой тест");
}

report::Report ExamineeReport(const report::Examinee& examinee, const std::optional<TestReport>& result,
                              const std::vector<InterpretLine>& interpretation, bool demonstrationContent)
{
    using namespace report;
    Report r{.testName = TestTitle(), .examinee = examinee, .demonstrationContent = demonstrationContent};
    // Without a result, the report holds only test name, examinee and the content flag, with no
    // blocks.
    if (!result)
        return r;
    // There are nine columns: a blank one for the row titles, then positions 1 to 8, matching each
    // row's InputTitle plus its eight cells.
    Table input{QStringLiteral("Данные тестирования"), {QString()}, {}, true};
    for (int p = 1; p <= 8; ++p)
        input.columns << QString::number(p);
    const InputTable cells = result->inputTable();
    for (int row = 0; row < 4; ++row) {
        QStringList line{InputTitle(row)};
        for (const QString& cell : cells[row])
            line << cell;
        input.rows << line;
    }
    r.blocks.push_back(input);
    Table indices{
        QStringLiteral("Результаты тестирования"),
        {QStringLiteral("Параметр"), QStringLiteral("Значение в баллах"), QStringLiteral("Значение в стенах")},
        {},
        true};
    const IndexValue values[2] = {result->so, result->vk};
    for (int row = 0; row < 2; ++row)
        indices.rows << QStringList{ResultTitle(row), formatNumber(values[row].value, 2),
                                    QString::number(values[row].level)};
    r.blocks.push_back(indices);
    TextSection text;
    for (const InterpretLine& line : interpretation) {
        // The Title line becomes the section title; every other line becomes a paragraph, in the
        // order given.
        switch (line.style) {
        case InterpretLine::Title:
            text.title = line.text;
            break;
        case InterpretLine::Caption:
            text.paragraphs.push_back({Paragraph::Style::Subheading, line.text});
            break;
        case InterpretLine::PairLabel:
            text.paragraphs.push_back({Paragraph::Style::Label, line.text});
            break;
        case InterpretLine::Text:
            text.paragraphs.push_back({Paragraph::Style::Body, line.text});
            break;
        }
    }
    // An interpretation with no lines, or only a title, adds no text section.
    if (!text.paragraphs.empty())
        r.blocks.push_back(text);
    return r;
}

research::Test ResearchTest(bool demonstrationContent)
{
    using research::Scale;
    using research::ScaleKind;
    return {QStringLiteral("colvane"),
            TestTitle(),
            {Scale{QStringLiteral("SO"), QStringLiteral("Суммарное отклонение от аутогенной нормы"),
                   ScaleKind::ValueWithLevel, 0, 32, 2, SOLevelLabels()},
             Scale{QStringLiteral("VK"), QStringLiteral("Вегетативный коэффициент"), ScaleKind::ValueWithLevel, 0.2, 5,
                   2, VKLevelLabels()}},
            demonstrationContent};
}

std::optional<research::TestResults> CollectResearchData(TColvane_Data& data, int idDb,
                                                         const research::CountProgress& progress)
{
    research::TestResults out{ResearchTest(data.demonstrationContent()), {}};
    const std::vector<ShellExaminee> examinees = data.testedExaminees(idDb);
    // Examinees without both stored rows add no entry here, whereas the all-examinees workbook
    // keeps a row for them with empty levels.
    const bool done = research::eachWithProgress(int(examinees.size()), progress, [&](int i) {
        const ShellExaminee& e = examinees[i];
        const auto stored = data.findUser(e);
        if (!stored || stored->first.isEmpty() || stored->second.isEmpty())
            return;
        try {
            const ColorRow F = ReadColorRow(stored->first);
            const ColorRow S = ReadColorRow(stored->second);
            const IndexValue so = CalcSO(F, S);
            const IndexValue vk = CalcVK(F, S);
            // Each entry holds the examinee id, an empty second part, then the values and levels
            // in the scale order above, СО before ВК.
            out.results.push_back({e.id, {}, {so.value, vk.value}, {so.level, vk.level}});
        } catch (const DataFormatError& error) {
            throw DataFormatError(QStringLiteral("%1 (испытуемый: %2)").arg(error.message(), excerpt(e.fioText)));
        }
    });
    // When eachWithProgress reports it did not finish, the results gathered so far are dropped and
    // nothing is returned.
    return done ? std::optional(std::move(out)) : std::nullopt;
}

} // namespace dovrel::colvane
