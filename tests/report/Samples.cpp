/*
 * Builds fixed sample reports and a research dataset so that tests, the benchmark and the sample
 * renderer all see the same output. Each report takes the constant score arrays below and passes
 * them through its module's own `ExamineeReport` builder. All three reports share one examinee and
 * get the same fixed print date. `dataset(count)` derives every value from the examinee's index
 * with modular arithmetic, so a given count always yields identical data, run after run.
 */
#include "Samples.h"

// Every module has its own Report_Unit.h: the modules' builders are named by their folders.
#include "../../modules/colvane/Report_Unit.h"
#include "../../modules/quindar/Report_Unit.h"
#include "../../modules/sarvik/Report_Unit.h"

#include <algorithm>
#include <cmath>

namespace dovrel::sample {

using namespace report;

namespace {

// Turns each int into its decimal text, in order; an empty vector gives an empty list. Used to
// hand the sarvik raw scores to the builder as strings.
QStringList numbers(const std::vector<int>& values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

// The quindar lists hold 18 raw scores, 16 stens and 4 second-order values. The sarvik lists hold
// 13 each. `std::copy` does no bounds check, so no list may be longer than the array it is copied
// into.
const std::vector<int> kQuindarRaw{12, 7, 18, 9, 14, 11, 16, 8, 6, 13, 10, 9, 8, 12, 14, 7, 9, 4};
const std::vector<int> kQuindarStens{7, 6, 8, 4, 6, 5, 7, 4, 3, 6, 6, 4, 5, 7, 8, 3};
const std::vector<int> kQuindarSecond{6, 3, 5, 7};
const std::vector<int> kSarvikRaw{4, 6, 15, 8, 22, 21, 20, 29, 11, 14, 15, 19, 27};
const std::vector<int> kSarvikT{50, 55, 58, 52, 64, 57, 61, 48, 62, 71, 66, 53, 59};

} // namespace

Examinee examinee()
{
    return {QStringLiteral("Иванова Анна Сергеевна"), QStringLiteral("Ж"), 34, QStringLiteral("Отдел кадров"),
            QStringLiteral("5 марта 2025")};
}

Report quindarReport()
{
    quindar::ExamineeScores scores;
    // Fills the score arrays in place from their starts; entries past the list's length keep
    // whatever the default `ExamineeScores` holds.
    std::copy(kQuindarRaw.begin(), kQuindarRaw.end(), scores.raw.begin());
    std::copy(kQuindarStens.begin(), kQuindarStens.end(), scores.stens.begin());
    std::copy(kQuindarSecond.begin(), kQuindarSecond.end(), scores.second.begin());
    Report r = quindar::ExamineeReport(examinee(), scores, true);
    // A fixed print date keeps the rendered text independent of the day the tests run;
    // report_test.cpp checks for it.
    r.printDate = QDate(2025, 3, 6);
    return r;
}

Report colvaneReport()
{
    using namespace colvane;
    // Both arguments are orderings of 0–7, with each number appearing exactly once.
    const TestReport result = MakeTestReport({3, 4, 2, 1, 5, 6, 0, 7}, {4, 3, 2, 5, 1, 0, 6, 7});
    // Made-up paragraphs of a plausible length, one per function group.
    const auto lookup = [](QChar code, int, int) {
        // The interpretation text depends only on the code character; the two int arguments are
        // ignored. Any code other than the four listed gets the default paragraph.
        switch (code.unicode()) {
        case '+':
            return QStringLiteral("Стремление к новому и к деятельности, которая обещает перемены и успех. Человек "
                                  "ищет возможностей проявить себя, охотно берётся за новые задачи и ждёт от них "
                                  "признания; при неудаче быстро переключается на другие цели.");
        case '*':
            return QStringLiteral("Настойчивость в отстаивании своей позиции сочетается с желанием произвести "
                                  "впечатление. Человек держится уверенно, но нуждается в том, чтобы его усилия "
                                  "замечали и ценили окружающие.");
        case '=':
            return QStringLiteral("Потребность в покое и отдыхе сейчас отодвинута: человек не позволяет себе "
                                  "расслабиться и отгородиться от требований, хотя и нуждается в этом.");
        case '-':
            return QStringLiteral("Отвергается всё, что ограничивает свободу действий; запреты и давление извне "
                                  "вызывают протест и напряжение.");
        default:
            return QStringLiteral("Желание перемен наталкивается на неудовлетворённую потребность в надёжности и "
                                  "физическом благополучии; возможна суетливость и поспешные решения.");
        }
    };
    // The interpretation is built from the report's own `so`, `vk` and `signs`, so the text always
    // matches the computed indices.
    Report r =
        ExamineeReport(examinee(), result, BuildInterpretation(result.so, result.vk, result.signs, lookup), true);
    r.printDate = QDate(2025, 3, 6);
    return r;
}

Report sarvikReport()
{
    // Value-initialised to zeros, then the first 13 entries are overwritten from `kSarvikT`.
    sarvik::Scores t{};
    std::copy(kSarvikT.begin(), kSarvikT.end(), t.begin());
    Report r = sarvik::ExamineeReport(examinee(), numbers(kSarvikRaw), t, true);
    r.printDate = QDate(2025, 3, 6);
    return r;
}

research::Test quindarTest()
{
    return quindar::ResearchTest(true);
}

research::Test colvaneTest()
{
    return colvane::ResearchTest(true);
}

research::Test sarvikTest()
{
    return sarvik::ResearchTest(true, 80, 20, 120);
}

research::Dataset dataset(int count)
{
    research::Dataset data;
    // The order here fixes the indices the loop relies on: 0 is quindar, 1 is colvane, 2 is
    // sarvik.
    data.tests = {{quindarTest(), {}}, {colvaneTest(), {}}, {sarvikTest(), {}}};
    // Reserves `count` for every test, which is more than tests 1 and 2 will ever receive.
    for (auto& t : data.tests)
        t.results.reserve(count);
    for (int i = 0; i < count; ++i) {
        // IDs run consecutively from 1000001, so examinee i is 1000001 + i.
        const qint64 id = 1000001 + i;
        // Sex alternates, with even indices "Ж" and odd "М". Age cycles through 18–77. The group
        // number is i / 10 + 1, so indices 0–9 form group 1, 10–19 group 2, and so on.
        data.examinees.push_back({id, QStringLiteral("Тестируемый %1").arg(i + 1),
                                  i % 2 ? QStringLiteral("М") : QStringLiteral("Ж"), 18 + i % 60,
                                  QStringLiteral("Группа %1").arg(i / 10 + 1)});
        // The test date cycles through 365 consecutive days from the year's start, so index 365
        // repeats index 0's date.
        const QDate date = QDate(2024, 1, 1).addDays(i % 365);
        research::Result q{id, date, {}, {}};
        // Builds 38 values: 18 in 0–26, then 20 in 1–10. For example, i = 0 gives 0, 3, …, 24,
        // then 0 again at s = 9, because 27 % 27 = 0.
        for (int s = 0; s < 18; ++s)
            q.values.push_back((i + 3 * s) % 27);
        for (int s = 0; s < 20; ++s)
            q.values.push_back(1 + (i + s) % 10);
        data.tests[0].results.push_back(std::move(q));
        // Skips every index with i % 3 == 2, so two examinees in three have a colvane result.
        if (i % 3 != 2) {
            // `so` runs from 0 to 32 in halves (i = 64 gives 32). `vk` runs from 0.2 to 5.0 (i %
            // 49 = 48 gives 0.2 + 4.8).
            const double so = (i % 65) / 2.0;
            const double vk = 0.2 + (i % 49) / 10.0;
            // Two doubles followed by two ints, each int in 1–7.
            data.tests[1].results.push_back({id, date, {so, vk}, {1 + i % 7, 1 + (i / 7) % 7}});
        }
        // Only even indices get a sarvik result, and it is dated one day after the other two
        // tests.
        if (i % 2 == 0) {
            research::Result s{id, date.addDays(1), {}, {}};
            // Builds 26 values: 13 in 0–39, then 13 in 30–99.
            for (int k = 0; k < 13; ++k)
                s.values.push_back((i + 5 * k) % 40);
            for (int k = 0; k < 13; ++k)
                s.values.push_back(30 + (i + 7 * k) % 70);
            data.tests[2].results.push_back(std::move(s));
        }
    }
    return data;
}

} // namespace dovrel::sample
