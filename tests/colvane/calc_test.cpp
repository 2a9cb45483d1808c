// The colour test's calculations, without a window or a database.

#include "Calc_Unit.h"
#include "ColvaneFixture.h"
#include "Errors.h"
#include "Report_Unit.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace dovrel;
using namespace dovrel::colvane;
using dovrel::colvane::test::row;

namespace {

// Fills positions from the first onward in the order given, so each call in these tests names all
// eight positions and uses "" for an unsigned one.
SignRow signs(std::initializer_list<const char*> texts)
{
    SignRow s;
    int i = 0;
    for (const char* t : texts)
        s[i++] = QString::fromUtf8(t);
    return s;
}

// Turns a brace list into the vector type GetPairs returns, so expectations can be written inline,
// including pairs({}) for no pairs at all.
std::vector<ColorPair> pairs(std::initializer_list<ColorPair> list)
{
    return list;
}

} // namespace

// The stored form is the eight colours in rank order joined by slashes. Reading and writing must
// be exact inverses because rows are stored and read back in this form.
TEST(ColvaneReadColorRow, ReadsTheStoredFormAndWritesItBack)
{
    EXPECT_EQ(ReadColorRow(QStringLiteral("2/4/3/1/5/6/0/7")), row("24315607"));
    EXPECT_EQ(WriteColorRow(row("24315607")), QStringLiteral("2/4/3/1/5/6/0/7"));
}

TEST(ColvaneReadColorRow, ADamagedRowIsARussianErrorNeverAResult)
{
    // Each text breaks one rule: it is empty, has seven or nine values, has a trailing slash,
    // holds a non-digit, a colour above 7, a negative colour or a repeated colour, has no
    // separators, or uses the wrong separator.
    for (const char* text : {"", "2/4/3/1/5/6/0", "2/4/3/1/5/6/0/7/", "2/4/3/1/5/6/0/7/8", "2/4/3/1/5/x/0/7",
                             "2/4/3/1/5/6/0/8", "2/4/3/1/5/6/0/-7", "2/4/3/1/5/6/0/2", "24315607", "2,4,3,1,5,6,0,7"}) {
        try {
            ReadColorRow(QString::fromUtf8(text));
            // ADD_FAILURE is used rather than FAIL, so one accepted text does not stop the
            // remaining texts from being tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DataFormatError& e) {
            // The message must carry the word for "damaged" and the refused text itself, so the
            // user can tell which stored row was rejected.
            EXPECT_TRUE(e.message().contains(QStringLiteral("повреждён"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(text))) << e.what();
        }
    }
}

TEST(ColvaneCheckInputData, AcceptsOnlyTwoCompleteRankings)
{
    // A '_' leaves that position as EnteredRow default-constructs it, which CheckInputData treats
    // as no colour chosen. Any other character becomes its digit value.
    const auto entered = [](const char* digits) {
        EnteredRow r;
        for (int i = 0; i < 8; ++i)
            if (digits[i] != '_')
                r[i] = digits[i] - '0';
        return r;
    };
    QString first, second;
    // Accepted rows come back in the stored slash form through the two output strings. Identical
    // rows are allowed.
    ASSERT_TRUE(CheckInputData(entered("34251607"), entered("34251607"), first, second)); // identical rows
    EXPECT_EQ(first, QStringLiteral("3/4/2/5/1/6/0/7"));
    EXPECT_EQ(second, QStringLiteral("3/4/2/5/1/6/0/7"));
    ASSERT_TRUE(CheckInputData(entered("01234567"), entered("76543210"), first, second));
    EXPECT_EQ(second, QStringLiteral("7/6/5/4/3/2/1/0"));

    // The rejected inputs are a missing last choice, an entirely empty second row, a colour
    // repeated in the first row, one repeated in the second row, and a colour 8.
    for (auto [a, b] :
         {std::pair{"3425160_", "34251607"}, std::pair{"34251607", "________"}, std::pair{"34251606", "34251607"},
          std::pair{"34251607", "33251607"}, std::pair{"34251687", "34251607"}}) {
        QString f = QStringLiteral("unchanged"), s;
        EXPECT_FALSE(CheckInputData(entered(a), entered(b), f, s)) << a << " " << b;
        // On refusal nothing is written to the output strings.
        EXPECT_EQ(f, QStringLiteral("unchanged"));
    }
}

TEST(ColvaneCalcSO, NormOrderAndItsReverse)
{
    const ColorRow norm = row("34251607");
    // With both rows in the norm order no colour is away from its norm position. The deviation is
    // therefore exactly 0, and the comparison on a double can be exact.
    const IndexValue best = CalcSO(norm, norm);
    EXPECT_EQ(best.value, 0.0);
    EXPECT_EQ(best.level, 1);
    // For the reversed norm each colour stands 7, 5, 3, 1, 1, 3, 5 or 7 positions from its norm
    // place, which is 32 per row. Both rows summed and halved stay at 32, the largest value and
    // level 7.
    const IndexValue worst = CalcSO(row("70615243"), row("70615243"));
    EXPECT_EQ(worst.value, 32.0);
    EXPECT_EQ(worst.level, 7);
    // Red and violet swapped in the second row only: 3 + 3 away from the norm, halved, is exactly a bound.
    EXPECT_EQ(CalcSO(norm, row("54231607")).value, 3.0);
    EXPECT_EQ(CalcSO(norm, row("54231607")).level, 2);
}

TEST(ColvaneCalcSO, EachBoundBelongsToTheHigherLevel)
{
    // Every value is a multiple of 0.5, so each level is checked at its lower bound and at the
    // half step below the next. The ranges are [0,3) for 1, [3,7) for 2, [7,13) for 3, [13,21) for
    // 4, [21,27) for 5, [27,31) for 6, and 31 to 32 for 7.
    const std::vector<std::pair<double, int>> cases{{0, 1},    {2.5, 1},  {3, 2},    {6.5, 2}, {7, 3},
                                                    {12.5, 3}, {13, 4},   {20.5, 4}, {21, 5},  {26.5, 5},
                                                    {27, 6},   {30.5, 6}, {31, 7},   {32, 7}};
    for (auto [so, level] : cases)
        EXPECT_EQ(SOLevel(so), level) << so;
}

TEST(ColvaneCalcVK, RedAndYellowFirstOrLast)
{
    // 3 and 4 in positions 1 and 2, 1 and 2 in positions 7 and 8: (18-3)/(18-15) = 5.
    const IndexValue high = CalcVK(row("34056712"), row("43506721"));
    EXPECT_DOUBLE_EQ(high.value, 5.0);
    EXPECT_EQ(high.level, 7);
    // This is the mirror image: 1 and 2 first give 18-15 = 3 over 18-3 = 15, which is 0.2, the
    // lowest bound and level 1.
    const IndexValue low = CalcVK(row("12056734"), row("21056743"));
    EXPECT_DOUBLE_EQ(low.value, 0.2);
    EXPECT_EQ(low.level, 1);
    // Rows whose coefficients are exactly on a bound: 6/15 = 0.4 and 12/10 = 1.2.
    EXPECT_EQ(CalcVK(row("12053647"), row("12053647")).level, 2);
    EXPECT_EQ(CalcVK(row("03142567"), row("03142567")).level, 4);
    // Different rows are averaged: (0.4 + 1.2) / 2 = 0.8, again a bound.
    const IndexValue mixed = CalcVK(row("12053647"), row("03142567"));
    EXPECT_DOUBLE_EQ(mixed.value, 0.8);
    EXPECT_EQ(mixed.level, 3);
    // (8/10 + 8/5) / 2 is 1.2, which binary arithmetic makes a hair more: still level 4.
    const IndexValue hair = CalcVK(row("05132467"), row("03567124"));
    EXPECT_DOUBLE_EQ(hair.value, 1.2);
    // The comparison with the 1.2 bound must therefore tolerate a difference that small, or this
    // value would land on level 5.
    EXPECT_EQ(hair.level, 4);
}

TEST(ColvaneCalcVK, EachBoundBelongsToTheLowerLevel)
{
    // Each upper bound is inclusive: up to 0.2 is level 1, up to 0.4 is 2, 0.8 is 3, 1.2 is 4, 1.9
    // is 5, 3.1 is 6, and anything above is 7. The values 0.01 past each bound check that the next
    // level begins there.
    const std::vector<std::pair<double, int>> cases{{0.2, 1},  {0.21, 2}, {0.4, 2},  {0.41, 3}, {0.8, 3},
                                                    {0.81, 4}, {1.2, 4},  {1.21, 5}, {1.9, 5},  {1.91, 6},
                                                    {3.1, 6},  {3.11, 7}, {5, 7}};
    for (auto [vk, level] : cases)
        EXPECT_EQ(VKLevel(vk), level) << vk;
}

TEST(ColvaneLevelTexts, SevenTextsPerIndex)
{
    QStringList all;
    for (int level = 1; level <= 7; ++level) {
        EXPECT_FALSE(SOLevelText(level).isEmpty()) << level;
        EXPECT_FALSE(VKLevelText(level).isEmpty()) << level;
        all << SOLevelText(level) << VKLevelText(level);
    }
    // All fourteen texts must differ from one another. Levels outside 1 to 7 give an empty text
    // rather than an error.
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 14);
    EXPECT_TRUE(SOLevelText(1).startsWith(QStringLiteral("Оптимальное состояние")));
    EXPECT_TRUE(VKLevelText(7).startsWith(QStringLiteral("Перевозбуждение")));
    EXPECT_TRUE(SOLevelText(0).isEmpty());
    EXPECT_TRUE(VKLevelText(8).isEmpty());
}

TEST(ColvaneCalcGroups, NormOrderGivesTheDefaultSigns)
{
    const ColorRow norm = row("34251607");
    // The default signs follow the positions: the first two get "+", the next two "*", then two
    // "=", and the last two "-". Each sign is followed by the colour in that position.
    EXPECT_EQ(CalcGroups(norm, norm), signs({"+3", "+4", "*2", "*5", "=1", "=6", "-0", "-7"}));
}

TEST(ColvaneCalcGroups, IdenticalRowsAlwaysGiveTheDefaultSigns)
{
    ColorRow r = row("01234567");
    const char defaults[] = "++**==--";
    // The loop starts from the sorted row so that std::next_permutation visits all 40320 orders.
    // ASSERT_EQ stops at the first wrong sign instead of reporting thousands.
    do {
        const SignRow s = CalcGroups(r, r);
        for (int p = 0; p < 8; ++p)
            ASSERT_EQ(s[p], QLatin1Char(defaults[p]) + QString::number(r[p])) << WriteColorRow(r).toStdString();
    } while (std::next_permutation(r.begin(), r.end()));
}

// When four or more positions are signed, the unsigned positions stay empty, unlike the next test,
// where the whole row falls back to defaults.
TEST(ColvaneCalcGroups, SignsComeFromTheWindowsOfTheFirstRow)
{
    // Position 1 unsigned (3 is not among the first three of F), position 3 "+" (1 is among the first two),
    // position 6 "-" and position 7 "=" against their default signs.
    EXPECT_EQ(CalcGroups(row("01234567"), row("30172645")), signs({"", "+0", "+1", "", "*2", "-6", "=4", "-5"}));
    // Exactly four signs stand as they are.
    EXPECT_EQ(CalcGroups(row("01234567"), row("01276354")), signs({"+0", "+1", "*2", "", "", "", "-5", ""}));
}

// With fewer than four signed positions the whole result becomes the default signs applied to the
// second row's colours, so 01567324 gives +0 +1 *5 *6 =7 =3 -2 -4.
TEST(ColvaneCalcGroups, FewerThanFourSignsGiveWayToTheDefaults)
{
    // Only +0, +1 and =6 would be signed.
    EXPECT_EQ(CalcGroups(row("01234567"), row("01567324")), signs({"+0", "+1", "*5", "*6", "=7", "=3", "-2", "-4"}));
    // Reversed rows: only *4 and *3.
    EXPECT_EQ(CalcGroups(row("01234567"), row("76543210")), signs({"+7", "+6", "*5", "*4", "=3", "=2", "-1", "-0"}));
}

TEST(ColvaneCalcAnxiety, BasicColoursLateAndAdditionalColoursEarly)
{
    // Marks depend on the second row only. Colours 0, 6 and 7 in positions 1, 2 and 3 get "!!!",
    // "!!" and "!", and colours 1 to 4 in positions 6, 7 and 8 get "!", "!!" and "!!!". Colour 5
    // stays unmarked wherever it stands in these cases.
    const struct {
        const char* second;
        SignRow marks;
    } cases[] = {
        {"06751234", signs({"!!!", "!!", "!", "", "", "!", "!!", "!!!"})},
        {"34251607", signs({"", "", "", "", "", "", "", ""})},
        // An additional colour in position 4 and a basic one in position 5 are not marked.
        {"51203674", signs({"", "", "", "", "", "", "", "!!!"})},
        {"57642013", signs({"", "!!", "!", "", "", "", "!!", "!!!"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcAnxiety(row("01234567"), row(c.second)), c.marks) << c.second;
    // The first row plays no part.
    EXPECT_EQ(CalcAnxiety(row("76543210"), row("06751234")), CalcAnxiety(row("01234567"), row("06751234")));
}

TEST(ColvaneGetPairs, PairsOfOneGroup)
{
    const SignRow s = signs({"+3", "*0", "-2", "+4", "=1", "*6", "*5", "*7"});
    // Two colours carrying the sign give one pair, in row order.
    EXPECT_EQ(GetPairs(s, QLatin1Char('+')), pairs({{3, 4}}));
    // A single colour carrying the sign is paired with itself, so "=1" gives (1,1).
    EXPECT_EQ(GetPairs(s, QLatin1Char('=')), pairs({{1, 1}}));
    // Four colours: the first three only, as (1,2), (2,3), (1,3).
    EXPECT_EQ(GetPairs(s, QLatin1Char('*')), pairs({{0, 6}, {6, 5}, {0, 5}}));
    // A group with no signed colours yields no pairs.
    EXPECT_EQ(GetPairs(signs({"+3", "+4", "", "", "", "", "", ""}), QLatin1Char('*')), pairs({}));
    // The colours are gathered in row order even when unsigned positions lie between them.
    EXPECT_EQ(GetPairs(signs({"-1", "", "-0", "-7", "", "", "", ""}), QLatin1Char('-')),
              pairs({{1, 0}, {0, 7}, {1, 7}}));
}

TEST(ColvaneGetPairs, StressPairsDesiredWithRejectedColours)
{
    // The stress code pairs the first two "+" colours with the rejected "-" colours. With one or
    // two rejected colours all of them are used; with three, only the second and third are used.
    const QChar stress = QLatin1Char('\\');
    // Norm order: (3,0), (3,7), (4,0), (4,7).
    EXPECT_EQ(GetPairs(signs({"+3", "+4", "*2", "*5", "=1", "=6", "-0", "-7"}), stress),
              pairs({{3, 0}, {3, 7}, {4, 0}, {4, 7}}));
    // One rejected colour.
    EXPECT_EQ(GetPairs(signs({"+3", "+4", "*2", "*5", "=1", "=6", "=0", "-7"}), stress), pairs({{3, 7}, {4, 7}}));
    // Three rejected colours: each desired colour pairs with the second and third, not the first.
    EXPECT_EQ(GetPairs(signs({"+3", "+4", "*2", "*5", "=1", "-6", "-0", "-7"}), stress),
              pairs({{3, 0}, {3, 7}, {4, 0}, {4, 7}}));
    // Three desired colours: only the first two are used.
    EXPECT_EQ(GetPairs(signs({"+3", "+4", "+2", "*5", "=1", "=6", "-0", "-7"}), stress),
              pairs({{3, 0}, {3, 7}, {4, 0}, {4, 7}}));
    // One desired colour.
    EXPECT_EQ(GetPairs(signs({"+3", "*4", "*2", "*5", "=1", "=6", "-0", "-7"}), stress), pairs({{3, 0}, {3, 7}}));
    // Nothing desired or nothing rejected: no pairs.
    EXPECT_EQ(GetPairs(signs({"*3", "*4", "*2", "*5", "=1", "=6", "-0", "-7"}), stress), pairs({}));
    EXPECT_EQ(GetPairs(signs({"+3", "+4", "*2", "*5", "=1", "=6", "=0", "=7"}), stress), pairs({}));
}

TEST(ColvaneFormatIndexValue, TwoDecimalsRoundedHalfUpInTheLocalesForm)
{
    // The default locale is process-wide, so it is saved here and restored at the end. Otherwise
    // later tests would format numbers with the last locale set here.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The decimal separator comes from the default locale, so Russian gives a comma, and there are
    // always two places.
    EXPECT_EQ(FormatIndexValue(6.5), QStringLiteral("6,50"));
    EXPECT_EQ(FormatIndexValue(1.25), QStringLiteral("1,25"));
    EXPECT_EQ(FormatIndexValue(0.2), QStringLiteral("0,20"));
    EXPECT_EQ(FormatIndexValue(32), QStringLiteral("32,00"));
    // Halves go up, also those that binary fractions keep a hair below the half.
    EXPECT_EQ(FormatIndexValue(1.125), QStringLiteral("1,13"));
    EXPECT_EQ(FormatIndexValue(2.675), QStringLiteral("2,68"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatIndexValue(6.5), QStringLiteral("6.50"));
    QLocale::setDefault(before);
}

TEST(ColvaneInterpretation, NormOrderListsEveryGroupWithItsPairs)
{
    const ColorRow norm = row("34251607");
    // Each looked-up text names its group code and pair, so each expected Text line shows which
    // lookup produced it.
    const auto lookup = [](QChar code, int a, int b) { return QStringLiteral("текст %1%2%3").arg(code).arg(a).arg(b); };
    const TestReport report = MakeTestReport(norm, norm);
    const auto& g = FunctionGroups();
    using L = InterpretLine;
    // The expected order is: the title, the СО caption and level text, the ВК caption and text,
    // and then, for each group that has pairs, its heading followed by a label and a text per
    // pair. Stress labels join the "+" and "-" colours.
    const std::vector<L> expected{
        {L::Title, QStringLiteral("Интерпретация")},
        {L::Caption, QStringLiteral("СО:")},
        {L::Text, SOLevelText(1)},
        {L::Caption, QStringLiteral("ВК:")},
        {L::Text, VKLevelText(5)}, // (15/10 + 15/10) / 2 = 1.5
        {L::Caption, g[0].heading},
        {L::PairLabel, QStringLiteral("+3+4")},
        {L::Text, lookup('+', 3, 4)},
        {L::Caption, g[1].heading},
        {L::PairLabel, QStringLiteral("*2*5")},
        {L::Text, lookup('*', 2, 5)},
        {L::Caption, g[2].heading},
        {L::PairLabel, QStringLiteral("=1=6")},
        {L::Text, lookup('=', 1, 6)},
        {L::Caption, g[3].heading},
        {L::PairLabel, QStringLiteral("-0-7")},
        {L::Text, lookup('-', 0, 7)},
        {L::Caption, g[4].heading},
        {L::PairLabel, QStringLiteral("+3-0")},
        {L::Text, lookup('\\', 3, 0)},
        {L::PairLabel, QStringLiteral("+3-7")},
        {L::Text, lookup('\\', 3, 7)},
        {L::PairLabel, QStringLiteral("+4-0")},
        {L::Text, lookup('\\', 4, 0)},
        {L::PairLabel, QStringLiteral("+4-7")},
        {L::Text, lookup('\\', 4, 7)},
    };
    EXPECT_EQ(BuildInterpretation(report.so, report.vk, report.signs, lookup), expected);
    EXPECT_EQ(g[4].heading, QStringLiteral("Актуальная проблема или поведение, вызванное стрессом:"));
}

TEST(ColvaneInterpretation, GroupsWithoutPairsHaveNoHeadingAndMissingTextsLeaveAnEmptyLine)
{
    // No "*" and no "-" signs: neither those groups nor the stress group appear.
    const SignRow s = signs({"+3", "+4", "=2", "=5", "=1", "", "", ""});
    // The lookup returns a null text for pairs starting with 3. The "=" group forms pairs from its
    // three colours 2, 5 and 1.
    const auto lines = BuildInterpretation(
        {0, 1}, {1, 4}, s, [](QChar, int a, int) { return a == 3 ? QString() : QStringLiteral("есть"); });
    QStringList texts;
    for (const auto& l : lines)
        texts << l.text;
    EXPECT_FALSE(texts.contains(FunctionGroups()[1].heading));
    EXPECT_FALSE(texts.contains(FunctionGroups()[3].heading));
    EXPECT_FALSE(texts.contains(FunctionGroups()[4].heading));
    ASSERT_TRUE(texts.contains(QStringLiteral("+3+4")));
    const int label = int(texts.indexOf(QStringLiteral("+3+4")));
    // A missing text still yields an empty Text line after its label rather than being dropped, so
    // the next group's heading comes two lines after the label.
    EXPECT_EQ(lines[label + 1].style, InterpretLine::Text);
    EXPECT_EQ(lines[label + 1].text, QString());
    EXPECT_EQ(texts.indexOf(FunctionGroups()[2].heading), label + 2);
}

TEST(ColvaneInterpretation, EachLineGetsItsLook)
{
    QTextDocument doc;
    WriteInterpretation(doc, {{InterpretLine::Title, QStringLiteral("Интерпретация")},
                              {InterpretLine::Caption, QStringLiteral("СО:")},
                              {InterpretLine::PairLabel, QStringLiteral("+3-7")},
                              {InterpretLine::Text, QString()},
                              {InterpretLine::Text, QStringLiteral("обычный текст")}});
    ASSERT_EQ(doc.blockCount(), 5);
    // The expected look of each line: the title is 12-point bold navy and centred, a caption
    // 9-point bold navy, a pair label 8-point bold navy, and a text 8-point plain black, an empty
    // text included.
    const struct {
        Qt::Alignment align;
        double size;
        bool bold;
        QColor colour;
    } looks[] = {{Qt::AlignHCenter, 12, true, QColor(0, 0, 128)},
                 {Qt::AlignLeft, 9, true, QColor(0, 0, 128)},
                 {Qt::AlignLeft, 8, true, QColor(0, 0, 128)},
                 {Qt::AlignLeft, 8, false, QColor(Qt::black)},
                 {Qt::AlignLeft, 8, false, QColor(Qt::black)}};
    QTextBlock block = doc.begin();
    for (const auto& look : looks) {
        SCOPED_TRACE(block.text().toStdString());
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, look.align);
        // An empty block has no text fragment, so its character format is read from the block
        // itself.
        const QTextCharFormat chars =
            block.text().isEmpty() ? block.charFormat() : block.begin().fragment().charFormat();
        EXPECT_EQ(chars.fontPointSize(), look.size);
        EXPECT_EQ(chars.fontWeight() >= QFont::Bold, look.bold);
        EXPECT_EQ(chars.foreground().color(), look.colour);
        block = block.next();
    }
    // Lines become blocks in order, and an empty Text line keeps its own empty block.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Интерпретация\nСО:\n+3-7\n\nобычный текст"));
}
