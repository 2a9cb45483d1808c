/*
 * Turns the module's scale labels and scores into the shell's report and research structures.
 * scaleLabels provides the label list that serves as the table's columns and the chart's axis
 * labels. ExamineeReport builds one table of raw and T-scores plus a profile chart. ResearchTest
 * declares all raw-score scales and then all T-score scales, both in ScaleNames order.
 * CollectResearchData fills each result's values in that same order, raw scores first and then
 * T-scores, so value i belongs to scale i of the test.
 */
#include "Report_Unit.h"

#include "Calc_Unit.h"

#include "StoredValue.h"

#include <algorithm>

namespace sarvik {

using namespace dovrel;

namespace {

// The labels keep the order of ScaleLabels, so label j names the raw and T-score at index j.
QStringList scaleLabels()
{
    QStringList labels;
    for (const char* label : ScaleLabels)
        labels << QString::fromLatin1(label);
    return labels;
}

} // namespace

QString TestTitle()
{
    return QStringLiteral("Многошкальный личностный опросник");
}

report::Report ExamineeReport(const report::Examinee& examinee, const QStringList& rawScores,
                              const std::optional<Scores>& tScores, bool demonstrationContent)
{
    using namespace report;
    Report r{.testName = TestTitle(), .examinee = examinee, .demonstrationContent = demonstrationContent};
    // Without T-scores the report carries only the test name and the examinee, with no blocks.
    if (!tScores)
        return r;
    QStringList columns{QStringLiteral("Шкала")};
    columns << scaleLabels();
    QStringList raw{QStringLiteral("Сырые баллы")};
    // The raw texts go in exactly as given, so an empty grid cell prints as an empty cell.
    raw << rawScores;
    QStringList t{QStringLiteral("T-баллы")};
    for (int v : *tScores)
        t << QString::number(v);
    r.blocks.push_back(Table{QStringLiteral("Данные тестирования"), columns, {raw, t}, true});

    ProfileChart chart;
    chart.title = QStringLiteral("Профиль T-баллов");
    chart.kind = ProfileChart::Kind::Profile;
    chart.labels = scaleLabels();
    for (int v : *tScores)
        chart.values.push_back(v);
    // Round tens from 20 to 120 hold nearly every profile; the rare value beyond is drawn at the edge and labelled.
    chart.minimum = 20;
    chart.maximum = 120;
    chart.step = 10;
    chart.axisTitle = QStringLiteral("T-баллы");
    // The 30 line gets no caption of its own; the caption on the 70 line names both lines, so one
    // legend entry covers the pair.
    chart.bands = {{30, 70, QStringLiteral("T-баллы от 30 до 70")}};
    chart.lines = {{30, ChartLine::Style::Dashed, true, {}},
                   {50, ChartLine::Style::Dotted, false, QStringLiteral("T = 50, среднее")},
                   {70, ChartLine::Style::Dashed, true, QStringLiteral("T = 30 и 70")}};
    // One line over L, F and K, another over the clinical scales, as in the results window.
    chart.breaksBefore = {3};
    r.blocks.push_back(chart);
    return r;
}

research::Test ResearchTest(bool demonstrationContent, int rawMaximum, int tMinimum, int tMaximum)
{
    using research::Scale;
    using research::ScaleKind;
    research::Test t{QStringLiteral("sarvik"), TestTitle(), {}, demonstrationContent};
    const QStringList labels = scaleLabels();
    // Raw scales take positions 0 to ScaleCount-1 and T scales take ScaleCount onward; each
    // result's values are appended in that same layout.
    for (int j = 0; j < ScaleCount; ++j)
        t.scales.push_back(Scale{QString::fromLatin1(ScaleNames[j]),
                                 QStringLiteral("Шкала ") + labels[j],
                                 ScaleKind::RawScore,
                                 0,
                                 double(rawMaximum),
                                 0,
                                 {}});
    for (int j = 0; j < ScaleCount; ++j)
        t.scales.push_back(Scale{QString::fromLatin1(ScaleNames[j]),
                                 QStringLiteral("Шкала ") + labels[j],
                                 ScaleKind::TScore,
                                 double(tMinimum),
                                 double(tMaximum),
                                 0,
                                 {}});
    return t;
}

std::optional<research::TestResults> CollectResearchData(TSarvik_Data& data, int idDb,
                                                         const research::CountProgress& progress)
{
    // A raw score counts keyed statements; a T-score is one the norm tables hold.
    std::optional<std::pair<int, int>> tRange;
    // The T range spans the norm rows of both sexes, columns 1 to ScaleCount, column 0 being
    // skipped. If every value lies between 25 and 110, the T scales run from 25 to 110; with no
    // norm rows at all, the range is 0 to 0.
    for (const QString& sex : {QStringLiteral("М"), QStringLiteral("Ж")})
        for (const NormRow& row : data.norms(sex))
            for (int j = 1; j <= ScaleCount; ++j)
                tRange = tRange ? std::pair(std::min(tRange->first, row[j]), std::max(tRange->second, row[j]))
                                : std::pair(row[j], row[j]);
    const auto [tMin, tMax] = tRange.value_or(std::pair(0, 0));
    // Taking the larger of the item count and 1 keeps the raw range from 0 to at least 1, even
    // when the item count is 0.
    research::TestResults out{ResearchTest(data.demonstrationContent(), std::max(data.itemCount(), 1), tMin, tMax), {}};
    const std::vector<ShellExaminee> examinees = data.examineesOf(idDb);
    const bool done = research::eachWithProgress(int(examinees.size()), progress, [&](int i) {
        const ShellExaminee& e = examinees[i];
        // Each examinee is made current before its row is read and its scores are converted.
        data.useExaminee(e);
        const std::optional<UserRow> row = data.findUser(e.id);
        // Rows that are missing or incomplete are skipped and contribute no result.
        if (!row || !row->notEnd)
            return;
        // A damaged row aborts the whole collection with DataFormatError rather than being
        // skipped.
        if (!row->scoreDamage.isEmpty())
            throw DataFormatError(QStringLiteral("Тестируемый «%1»: %2").arg(excerpt(e.fioText), row->scoreDamage));
        // K-correction is applied only to the input of the norm lookup, which uses the examinee's
        // own sex. The raw values stored just below stay uncorrected.
        const Scores t = LookUpTScores(KCorrected(row->raw), data.norms(e.sexText));
        research::Result result{e.id, {}, {}, {}};
        for (int v : row->raw)
            result.values.push_back(v);
        for (int v : t)
            result.values.push_back(v);
        out.results.push_back(std::move(result));
    });
    // A stopped run discards every result gathered so far.
    return done ? std::optional(std::move(out)) : std::nullopt;
}

} // namespace sarvik
