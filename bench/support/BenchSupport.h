#pragma once
// What every benchmark program shares: its main (Google Benchmark inside a QCoreApplication, which the data layers
// need for the program folder and the clock) and the peak-memory reading.

namespace dovrel::bench {

// The process's high-water mark of resident memory, in MiB.
double peakMiB();

} // namespace dovrel::bench
