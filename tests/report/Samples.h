#pragma once
// Made-up but plausible reports and research data, built by the modules' own builders from made-up scores (no real
// norms): a bar profile of stens with raw-score and sten tables, a colour test with its input table, indices and
// interpretation, and a T-score profile with a break between the validity and the clinical scales. Shared by the
// tests, the benchmark and the sample renderer.

#include "Report.h"
#include "Research.h"

namespace dovrel::sample {

report::Examinee examinee();

report::Report quindarReport();
report::Report colvaneReport();
report::Report sarvikReport();

// How each module would describe its scales for research.
research::Test quindarTest();
research::Test colvaneTest();
research::Test sarvikTest();

// `count` examinees (ID_USER from 1000001 on, names "Тестируемый N", groups of ten) with results in the three
// tests: every examinee in the first, two in three in the second, every other in the third; values vary with the
// examinee. Deterministic.
research::Dataset dataset(int count);

} // namespace dovrel::sample
