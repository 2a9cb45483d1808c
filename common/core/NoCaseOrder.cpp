#include "NoCaseOrder.h"

#include "Database.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace dovrel::detail {

namespace {

// What the collator makes of the plain characters, taken from the collator itself:
// - rank: the alphabet position (primary weight); characters differing only in letter case or as ё/е share it;
// - kind: within one position, which of the characters the collator still tells apart (ё after е), while
//   letter-case variants, which it takes as equal, share a kind.
// 0 = not a plain character. Covers U+0000..U+007F and the basic Cyrillic block U+0400..U+045F.
struct Weight {
    unsigned short rank = 0;
    unsigned short kind = 0;
};

struct Weights {
    std::array<Weight, 0x80> latin{};
    std::array<Weight, 0x60> cyrillic{};
    bool kindsDecideInOrder = false; // the first differing kind decides between texts of the same letters

    Weight of(char32_t c) const
    {
        if (c < 0x80)
            return latin[c];
        if (c >= 0x400 && c < 0x460)
            return cyrillic[c - 0x400];
        return {};
    }
    void set(char32_t c, Weight w)
    {
        if (c < 0x80)
            latin[c] = w;
        else
            cyrillic[c - 0x400] = w;
    }
};

QString textOf(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

Weights buildWeights()
{
    std::vector<char32_t> plain;
    plain.push_back(U' ');
    for (char32_t c = U'0'; c <= U'9'; ++c)
        plain.push_back(c);
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        plain.insert(plain.end(), {c, c + 0x20});
    for (char32_t c = 0x410; c <= 0x44F; ++c) // А..я
        plain.push_back(c);
    plain.insert(plain.end(), {0x401, 0x451}); // Ё, ё

    std::stable_sort(plain.begin(), plain.end(),
                     [](char32_t x, char32_t y) { return compareNoCase(textOf(x), textOf(y)) < 0; });

    // Neighbours x <= y share an alphabet position exactly when a later letter still decides between them:
    // x followed by "б" sorts after y followed by "а".
    Weights weights;
    Weight w{1, 1};
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i > 0) {
            const char32_t x = plain[i - 1];
            const char32_t y = plain[i];
            if (compareNoCase(textOf(x) + QStringLiteral("б"), textOf(y) + QStringLiteral("а")) < 0)
                w = {static_cast<unsigned short>(w.rank + 1), 1};
            else if (compareNoCase(textOf(x), textOf(y)) != 0)
                ++w.kind;
        }
        weights.set(plain[i], w);
    }

    // Trust the table only where it holds: every plain character weighs something (a longer text after an equal
    // beginning sorts later), and between texts of the same letters the first differing kind decides, whatever
    // follows.
    for (char32_t c : plain)
        if (compareNoCase(QStringLiteral("а"), QStringLiteral("а") + textOf(c)) >= 0)
            return Weights{};
    weights.kindsDecideInOrder = true;
    for (char32_t x : plain)
        for (char32_t y : plain) {
            const Weight wx = weights.of(x);
            const Weight wy = weights.of(y);
            if (wx.rank != wy.rank || wx.kind == wy.kind)
                continue;
            const int expected = sign(wx.kind - wy.kind);
            for (const char* tail : {"аА", "Аа", "её", "ёе", "ЕЁ", "ЁЕ"}) {
                const QString t = QString::fromUtf8(tail);
                if (compareNoCase(textOf(x) + t.left(1), textOf(y) + t.right(1)) != expected)
                    weights.kindsDecideInOrder = false;
            }
        }
    return weights;
}

const Weights& weights()
{
    static const Weights table = buildWeights();
    return table;
}

// One code point of well-formed UTF-8 at `i`, advancing `i`; U+FFFD for anything else (never plain).
char32_t next(const unsigned char* s, int n, int& i)
{
    const unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
        const char32_t cp = (char32_t(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        return cp >= 0x80 ? cp : 0xFFFD;
    }
    i = n; // longer sequences hold no plain character: stop the walk
    return 0xFFFD;
}

} // namespace

std::optional<int> quickCompareNoCase(const char* a, int na, const char* b, int nb)
{
    if (na == nb && std::memcmp(a, b, static_cast<size_t>(na)) == 0)
        return 0;
    const Weights& table = weights();
    const auto* sa = reinterpret_cast<const unsigned char*>(a);
    const auto* sb = reinterpret_cast<const unsigned char*>(b);
    // A character that follows a deciding one must be plain too: a combining mark would change it (и + breve is й).
    auto plainNext = [&](const unsigned char* s, int n, int at) { return at >= n || table.of(next(s, n, at)).rank; };
    // An identical beginning weighs the same in both (no plain character joins with the one before it): start
    // at the first character that differs.
    int i = 0;
    const int common = std::min(na, nb);
    while (i < common && sa[i] == sb[i])
        ++i;
    auto inside = [](const unsigned char* s, int n, int at) { return at < n && (s[at] & 0xC0) == 0x80; };
    while (i > 0 && (inside(sa, na, i) || inside(sb, nb, i)))
        --i;
    int j = i;
    int firstKind = 0;
    while (i < na && j < nb) {
        const Weight wa = table.of(next(sa, na, i));
        const Weight wb = table.of(next(sb, nb, j));
        if (!wa.rank || !wb.rank)
            return std::nullopt;
        if (wa.rank != wb.rank) {
            if (!plainNext(sa, na, i) || !plainNext(sb, nb, j))
                return std::nullopt;
            return wa.rank < wb.rank ? -1 : 1;
        }
        if (!firstKind)
            firstKind = sign(wa.kind - wb.kind);
    }
    // One text is the beginning of the other, letter case and ё/е aside: the longer sorts later.
    if (i < na)
        return plainNext(sa, na, i) ? std::optional<int>(1) : std::nullopt;
    if (j < nb)
        return plainNext(sb, nb, j) ? std::optional<int>(-1) : std::nullopt;
    // The same letters: the first ё against е decides; letter case does not count.
    if (!table.kindsDecideInOrder)
        return std::nullopt;
    return firstKind;
}

} // namespace dovrel::detail
