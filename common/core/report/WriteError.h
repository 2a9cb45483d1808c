#pragma once
#include "Errors.h"

namespace dovrel {

// A file the user asked for (a report's PDF, the research export) could not be written. The text names the file
// and the system's reason; nothing was replaced.
class WriteError : public Error {
public:
    using Error::Error;
};

} // namespace dovrel
