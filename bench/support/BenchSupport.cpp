#include "BenchSupport.h"

#include <sys/resource.h>

namespace dovrel::bench {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

} // namespace dovrel::bench
