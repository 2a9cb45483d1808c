/*
 * Collects the research export's data: it copies every examinee row of the data module's list,
 * then calls each module's research export in list order and keeps the results it returns. One
 * progress bar spans all modules. Module k owns the range k·1000 to (k+1)·1000, and the module's
 * own done/count callback is scaled into that slot. While the calls run, the database key (when
 * set) and the server password are lent through loan objects. A stop request or a failed call ends
 * the whole collection with nothing.
 */
#include "ResearchData.h"

#include "DataMod.h"
#include "ResearchHandOver.h"

#include <QSet>

#include <algorithm>

namespace dovrel {

std::optional<research::Dataset> CollectResearchData(TDovrel_DataModule& dm, const research::Progress& progress)
{
    const ExamineeModel& list = dm.userQuery();
    research::Dataset data;
    data.examinees.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row) {
        const Examinee e = list.examinee(row);
        // An examinee with no age is exported with age 0.
        data.examinees.push_back({e.id, e.fio, e.sex, e.age.value_or(0), e.group});
    }

    // One bar for all modules: each module's share of it is counted in its own examinees.
    constexpr qint64 kShare = 1000;
    const auto& modules = dm.modules();
    // With no modules at all the total is still 1000, so the closing report is 1000 of 1000. With
    // 3 modules the total is 3000; module index 1 at 5 of 20 reports 1000 + 250 = 1250.
    const qint64 total = kShare * static_cast<qint64>(std::max<std::size_t>(modules.size(), 1));
    bool stopped = false;
    QSet<QString> codes;
    // A protected database's key, lent for the calls: each module decrypts its results and the examinees with it.
    std::optional<KeyLoan> loan;
    if (!dm.databaseKey().isNull())
        loan.emplace(DatabaseKeyProperty, dm.databaseKey());
    for (std::size_t k = 0; k < modules.size(); ++k) {
        const ModuleInfo& m = modules[k];
        const research::CountProgress share = [&](int done, int count) {
            // A module that reports a count of 0 is taken as having done its whole share.
            const qint64 part = count > 0 ? kShare * done / count : kShare;
            // `stopped` keeps the last answer, so a stop requested in a module that then returns
            // data still aborts after the loop.
            stopped = progress && !progress(kShare * static_cast<qint64>(k) + part, total);
            return !stopped;
        };
        std::optional<research::TestResults> results;
        // The password loan lives for this iteration only and ends after the module's call.
        const ServerPasswordLoan serverLoan = dm.lendServerPassword();
        const ModuleRunner::Result call = ModuleRunner::researchData(m.library, [&](ResearchDataFunction function) {
            results = research::callResearchData(function, dm.CurrentDbId, share);
            // The call reports 1 only when results were produced.
            return uint8_t(results ? 1 : 0);
        });
        // A module that was not called (no export, or its library did not load) is skipped, not
        // treated as a failure.
        if (call.outcome != ModuleRunner::Outcome::Called)
            continue;
        if (!results)
            return std::nullopt; // stopped, or the module has shown its failure
        // The first section for a test code wins; later sections naming the same code are ignored.
        if (codes.contains(results->test.code))
            continue;
        codes.insert(results->test.code);
        for (research::Result& r : results->results)
            if (const int row = list.rowOfId(r.examineeId); row >= 0)
                r.testDate = list.dateAt(row, m.field);
        // Dates are set first, then results whose examinee is not in the list are removed.
        std::erase_if(results->results, [&](const research::Result& r) { return list.rowOfId(r.examineeId) < 0; });
        data.tests.push_back(std::move(*results));
    }
    // The final report lets the caller stop even after the last module.
    if (stopped || (progress && !progress(total, total)))
        return std::nullopt;
    return data;
}

} // namespace dovrel
