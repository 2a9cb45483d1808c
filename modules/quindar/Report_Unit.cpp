/*
 * Builds what leaves the module besides workbooks: ExamineeReport turns one examinee's
 * ExamineeScores into three tables and a bar profile, and CollectResearchData scores every tested
 * examinee of a database into rows laid out by ResearchTest. Both take their captions from
 * ScaleCaptions and SecondCaptions. A research row's values therefore come in the same order as
 * ResearchTest's scales: every raw score, then the primary stens, then the second-order stens.
 * TestTitle names the test in both outputs.
 */
#include "Report_Unit.h"

#include "Data_Frm.h"

#include "Errors.h"
#include "StoredValue.h"

#include <cmath>

namespace quindar {

using namespace dovrel;

namespace {

// Turns each element, in order, into its decimal text, giving one row of a report table.
template <std::size_t N>
QStringList numbers(const std::array<int, N>& values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

} // namespace

QString TestTitle()
{
    return QStringLiteral("16-факторный личностный опросник");
}

report::Report ExamineeReport(const report::Examinee& examinee, const std::optional<ExamineeScores>& scores,
                              bool demonstrationContent)
{
    using namespace report;
    Report r{.testName = TestTitle(), .examinee = examinee, .demonstrationContent = demonstrationContent};
    // Without scores the report keeps only the title, the examinee and the demonstration flag, and
    // `blocks` stays empty.
    if (!scores)
        return r;
    // The primary factors are the first PrimaryCount captions; the raw table takes every caption
    // because there is a raw score for each scale.
    const QStringList primary = ScaleCaptions().mid(0, PrimaryCount);
    r.blocks.push_back(Table{QStringLiteral("Сырые баллы"), ScaleCaptions(), {numbers(scores->raw)}, false});
    r.blocks.push_back(Table{QStringLiteral("Стены: первичные факторы"), primary, {numbers(scores->stens)}, false});
    r.blocks.push_back(
        Table{QStringLiteral("Стены: вторичные факторы"), SecondCaptions(), {numbers(scores->second)}, false});
    ProfileChart chart;
    chart.title = QStringLiteral("Профиль первичных факторов");
    chart.kind = ProfileChart::Kind::Bars;
    chart.labels = primary;
    for (int v : scores->stens)
        chart.values.push_back(v);
    // A fixed 0 to 10 axis with unit steps leaves every sten from 1 to 10 visible whatever the
    // examinee scored.
    chart.minimum = 0;
    chart.maximum = 10;
    chart.step = 1;
    chart.axisTitle = QStringLiteral("Стены");
    // The results window's red lines at 3.5 and 7.5 bound the average stens 4 to 7.
    chart.bands = {{3.5, 7.5, QStringLiteral("средние значения (стены 4–7)")}};
    chart.lines = {{3.5, ChartLine::Style::Dashed, true, {}}, {7.5, ChartLine::Style::Dashed, true, {}}};
    r.blocks.push_back(chart);
    return r;
}

research::Test ResearchTest(bool demonstrationContent)
{
    using research::Scale;
    using research::ScaleKind;
    research::Test t{QStringLiteral("quindar"), TestTitle(), {}, demonstrationContent};
    // Raw scales first, then sten scales, then second-order ones: the same order in which
    // CollectResearchData pushes values. The same id can appear as a raw scale and as a sten
    // scale, and the kind tells them apart.
    for (int i = 0; i < ScaleCount; ++i) {
        const QString id = ScaleCaptions()[i];
        const QString label = i < PrimaryCount ? QStringLiteral("Фактор ") + id : QStringLiteral("Шкала ") + id;
        t.scales.push_back(Scale{id, label, ScaleKind::RawScore, 0, RawScoreMax, 0, {}});
    }
    for (int i = 0; i < PrimaryCount; ++i) {
        const QString id = ScaleCaptions()[i];
        t.scales.push_back(Scale{id, QStringLiteral("Фактор ") + id, ScaleKind::Sten, 1, 10, 0, {}});
    }
    for (const QString& id : SecondCaptions())
        t.scales.push_back(
            Scale{id, QStringLiteral("Вторичный фактор ") + id, ScaleKind::SecondOrderSten, 1, 10, 0, {}});
    return t;
}

std::optional<research::TestResults> CollectResearchData(TQuindar_Data& data, int idDb,
                                                         const research::CountProgress& progress)
{
    research::TestResults out{ResearchTest(data.demonstrationContent()), {}};
    const std::vector<dovrel::ShellExaminee> examinees = data.testedExaminees(idDb);
    // When `progress` asks to stop, `done` is false and the partial results are thrown away.
    const bool done = research::eachWithProgress(int(examinees.size()), progress, [&](int i) {
        const dovrel::ShellExaminee& e = examinees[i];
        const auto stored = data.findUser(e);
        // An examinee listed as tested but without a stored row adds no result at all.
        if (!stored)
            return;
        ExamineeScores scores;
        bool scored = true;
        try {
            // An examinee with no age is scored with age 0.
            ScoreExaminee(data, *stored, e.sexText, e.ageValue.value_or(0), true, scores);
        } catch (const dovrel::ScoringError&) {
            scored = false; // the raw scores without stens, as the psychologist would see them in the window
        } catch (const DataFormatError& error) {
            // The examinee's name is added to the message and the exception goes on, ending the
            // whole collection.
            throw DataFormatError(QStringLiteral("Тестируемый «%1»: %2").arg(excerpt(e.fioText), error.message()));
        }
        research::Result result{e.id, {}, {}, {}};
        for (int v : scores.raw)
            result.values.push_back(v);
        for (int v : scores.stens)
            result.values.push_back(scored ? v : NAN);
        for (int v : scores.second)
            result.values.push_back(scored ? v : NAN);
        out.results.push_back(std::move(result));
    });
    return done ? std::optional(std::move(out)) : std::nullopt;
}

} // namespace quindar
