#pragma once
// Both sides of the optional module export ResearchData (ManParams.h): the module hands over its results for the
// research export as CBOR through the shell's callbacks; the shell decodes them.

#include "ManParams.h"
#include "Research.h"

#include <functional>
#include <optional>

namespace dovrel::research {

// Work done and all the work (examinees); false asks to stop.
using CountProgress = std::function<bool(int done, int total)>;

// Calls each(i) for i = 0 .. total - 1, telling `progress` before each and once more at the end; false as soon as
// it asks to stop (the module's collection of its results then hands over nothing).
bool eachWithProgress(int total, const CountProgress& progress, const std::function<void(int i)>& each);

// The module's side: `collect` gathers the results of database idDb, calling its progress now and then, and gives
// nothing when asked to stop. The bytes go to Receive. Returns what the export returns: 1 when handed over, else 0.
// Exceptions pass on: the export shows them in the general error box and lets none cross into the shell.
uint8_t answerResearchData(int32_t idDb, void* context, ResearchProgressFunction progress,
                           ResearchReceiveFunction receive,
                           const std::function<std::optional<TestResults>(int idDb, const CountProgress&)>& collect);

// The shell's side: calls the export for database idDb with `progress` and decodes what it hands over. Nothing when
// the module stopped on request or failed (its failure was shown); throws DataFormatError for malformed data.
std::optional<TestResults> callResearchData(ResearchDataFunction function, int idDb, const CountProgress& progress);

} // namespace dovrel::research
