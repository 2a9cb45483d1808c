// The shortcut of the NOCASE collation must give exactly what the collator gives, or leave the case to it.
#include "CoreFixture.h"

#include "NoCaseOrder.h"

#include <QRandomGenerator>

namespace dovrel::test {
namespace {

std::optional<int> quick(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return detail::quickCompareNoCase(x.constData(), static_cast<int>(x.size()), y.constData(),
                                      static_cast<int>(y.size()));
}

TEST(NoCaseShortcut, AgreesWithTheCollatorOnRandomNames)
{
    // Plain letters in both cases, ё/е, spaces and digits, and a few characters the shortcut must leave alone:
    // combining breve and diaeresis (и + breve is й), hyphen, apostrophe, a Latin letter with an accent, a CJK sign.
    const QString alphabet = QString::fromUtf8("аАбБеЕёЁиИйЙкКоОяЯьЪzZaA09 -'\u0306\u0308éÉ中");
    QRandomGenerator rng(7);
    auto randomText = [&](const QString& stem) {
        QString s = stem;
        const int n = static_cast<int>(rng.bounded(6));
        for (int k = 0; k < n; ++k)
            s += alphabet[static_cast<int>(rng.bounded(static_cast<quint32>(alphabet.size())))];
        return s;
    };
    const QStringList stems{"", "Иванов", "иванов", "ИВАНОВ ", "Ёлкин", "Елкин", "и"};
    int decided = 0;
    for (int n = 0; n < 200000; ++n) {
        const QString a = randomText(stems[static_cast<int>(rng.bounded(static_cast<quint32>(stems.size())))]);
        const QString b = randomText(stems[static_cast<int>(rng.bounded(static_cast<quint32>(stems.size())))]);
        if (const auto r = quick(a, b)) {
            ++decided;
            ASSERT_EQ(*r, compareNoCase(a, b)) << a.toStdString() << " | " << b.toStdString();
        }
    }
    // The shortcut is worth having only if it decides most comparisons.
    EXPECT_GT(decided, 100000);
}

TEST(NoCaseShortcut, KnownCases)
{
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"Иванов", "Иванов", 0},
        {"Иванов", "ИВАНОВ", 0},
        {"Иванов", "Иванова", -1},
        {"Иванова", "иванов", 1},
        {"Ежов", "Ёжик", 1},            // ё is е for the order of letters...
        {"Ёж", "Еж", 1},                // ...and comes after е only when the letters are the same
        {"Smith", "Яковлев", 1},        // Cyrillic before Latin
        {"и\u0306", "й", std::nullopt}, // a combining mark: left to the collator
        {"Петров-Водкин", "Петров Иван", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quick(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " | " << c.b;
        if (c.expected) {
            EXPECT_EQ(compareNoCase(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), *c.expected) << c.a;
        }
    }
}

} // namespace
} // namespace dovrel::test
