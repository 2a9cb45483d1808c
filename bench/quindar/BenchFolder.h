#pragma once
// A private program folder for the Quindar benchmarks, with the built content database.
#include <QTemporaryDir>

namespace quindar::bench {

class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A plausible answer string: the digits 1..3 in a fixed pseudo-random order.
QString sampleAnswers(int seed);

} // namespace quindar::bench
