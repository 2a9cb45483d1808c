#pragma once
// What leaves the module besides its workbooks: one examinee's printable report, built from what the results window
// shows, and the results of an examinee database for the shell's research export.
#include "Data_Frm.h"

#include "Report.h"
#include "ResearchHandOver.h"

#include <QStringList>

#include <optional>

namespace sarvik {

// The test's name in reports and research data.
QString TestTitle();

// The report of the results window: raw and T-scores as the grids show them (13 texts each) and the profile of the
// T-scores, drawn from 20 to 120 with the lines at 30, 50 and 70; a T-score outside that range is drawn at the edge
// with its value written beside it. Only the examinee when there are no T-scores.
dovrel::report::Report ExamineeReport(const dovrel::report::Examinee& examinee, const QStringList& rawScores,
                                      const std::optional<Scores>& tScores, bool demonstrationContent);

// The module's scales for research: 13 raw scores (0 to rawMaximum) and 13 T-scores (tMinimum to tMaximum).
dovrel::research::Test ResearchTest(bool demonstrationContent, int rawMaximum, int tMinimum, int tMaximum);

// Raw and T-scores (by each examinee's own sex) of every examinee of database idDb whose row holds a complete
// result. Nothing when `progress` asks to stop; damaged scores throw DataFormatError naming the examinee.
std::optional<dovrel::research::TestResults> CollectResearchData(TSarvik_Data& data, int idDb,
                                                                 const dovrel::research::CountProgress& progress);

} // namespace sarvik
