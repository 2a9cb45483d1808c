#pragma once
#include <QString>

namespace quindar::bench {

// A plausible answer string: the digits 1..3 in a fixed pseudo-random order.
QString sampleAnswers(int seed);

} // namespace quindar::bench
