#pragma once
// The research export's data of the open examinee database: the examinees as the list holds them and, from every
// module of the module list whose library offers ResearchData (ManParams.h), its description and results.
#include "Research.h"
#include "ResearchExport.h"

#include <optional>

namespace dovrel {

class TDovrel_DataModule;

// The examinees of the list in its order; each module's results with the examinee's date of that module from the
// list. A module without the export (or whose library does not load) is left out, and so is a second section
// naming a test already collected; results of examinees not in the list are dropped. Nothing when `progress` asks
// to stop or a module failed (it has shown its failure); throws DataFormatError for malformed module data.
std::optional<research::Dataset> CollectResearchData(TDovrel_DataModule& dm, const research::Progress& progress);

} // namespace dovrel
