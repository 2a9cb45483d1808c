/*
 * Builds an ItemCount-character answer string of digits 1 to 3, the same for the same seed, from a
 * linear congruential generator.
 */
#include "SampleAnswers.h"

#include "Calc_Unit.h"

namespace quindar::bench {

QString sampleAnswers(int seed)
{
    QString s;
    s.reserve(ItemCount);
    unsigned x = 2654435761u * static_cast<unsigned>(seed + 1);
    for (int i = 0; i < ItemCount; ++i) {
        x = x * 1103515245u + 12345u;
        s += QChar(u'1' + (x >> 16) % 3);
    }
    return s;
}

} // namespace quindar::bench
