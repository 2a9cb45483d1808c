#pragma once
// What leaves the module besides its workbooks: one examinee's printable report, built from what the results window
// shows, and the results of an examinee database for the shell's research export.

#include "Calc_Unit.h"

#include "Report.h"
#include "ResearchHandOver.h"

#include <optional>

namespace quindar {

class TQuindar_Data;

// The test's name in reports and research data.
QString TestTitle();

// The report of the results window: the raw scores, the primary and second-order stens and the profile of the
// primary stens (no tables and no profile when the window shows no scores).
dovrel::report::Report ExamineeReport(const dovrel::report::Examinee& examinee,
                                      const std::optional<ExamineeScores>& scores, bool demonstrationContent);

// The module's scales for research: 18 raw scores, 16 stens, 4 second-order stens.
dovrel::research::Test ResearchTest(bool demonstrationContent);

// The scores of every tested examinee of database idDb (its QUINDAR date set, answers or raw scores stored), in
// ResearchTest's order. An examinee the norms cannot score (an age or sex outside every norm group) keeps the raw
// scores and has no stens. Nothing when `progress` asks to stop; a damaged stored row throws DataFormatError
// naming the examinee.
std::optional<dovrel::research::TestResults> CollectResearchData(TQuindar_Data& data, int idDb,
                                                                 const dovrel::research::CountProgress& progress);

} // namespace quindar
