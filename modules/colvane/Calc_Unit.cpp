/*
 * Implements the colour test's arithmetic on the two rankings. It turns rows into their stored "/"
 * text and back, checks what was typed, and computes the deviation index SO and the vegetative
 * coefficient VK with their seven levels. It also gives function-group signs and anxiety marks to
 * the positions of the second row, and turns those signs into colour pairs whose paragraphs are
 * looked up. A result is usually built in this order: ReadColorRow for both rows, CalcSO, CalcVK
 * and CalcGroups, then GetPairs for each code of FunctionGroups, then GetInterpret for each pair.
 * Only GetInterpret reaches the database, through TColvane_Data::findInterpret.
 */
#include "Calc_Unit.h"

#include "Data_Frm.h"
#include "Errors.h"
#include "StoredValue.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace dovrel::colvane {

namespace {

// The autogenic norm: the order of the eight colours in a state of balance.
constexpr ColorRow kNorm{3, 4, 2, 5, 1, 6, 0, 7};

// Sign of each position when the rows give too few signs of their own.
constexpr std::array<char, 8> kDefaultSigns{'+', '+', '*', '*', '=', '=', '-', '-'};

// Indexed by level - 1: SOLevel's six bounds give exactly the seven levels these texts cover.
const char* const kSOTexts[7] = {
    "Оптимальное состояние: очень высокое самочувствие, бодрость, уверенность в себе, эмоциональная "
    "уравновешенность и оптимизм. Внутренних проблем и конфликтов нет.",
    "Состояние, близкое к оптимальному: самочувствие высокое, серьёзных внутренних проблем и конфликтов нет.",
    "Состояние скорее хорошее: самочувствие несколько выше среднего. Проблемы и конфликты если и возникают, то "
    "неглубокие и быстро проходящие.",
    "Состояние в целом удовлетворительное, но уверенность, оптимизм, бодрость и уравновешенность неустойчивы. "
    "Возникающие проблемы человек, как правило, решает сам.",
    "Состояние скорее неблагополучное: несколько повышены неудовлетворённость, утомление и неуравновешенность, "
    "преобладают отрицательные эмоции. Проблемы, вероятно, глубокие и затяжные.",
    "Неблагополучное состояние: выраженное внутреннее неблагополучие, быстрая утомляемость, эмоциональная "
    "неустойчивость, серьёзные проблемы. Высока вероятность невротизации.",
    "Крайне неблагополучное состояние: очень выраженное внутреннее неблагополучие и стойкая невротизация.",
};

// Indexed by level - 1 in the same way, for VKLevel's seven levels.
const char* const kVKTexts[7] = {
    "Сильное истощение энергетических ресурсов, демобилизация.",
    "Низкая активность: установка на отдых и восстановление сил, неготовность к активной работе.",
    "Сниженная активность: повышенная направленность на отдых и восстановление сил.",
    "Оптимальная энергетическая мобилизация; высока вероятность успешной деятельности и в условиях стресса.",
    "Установка на расходование энергии: повышенная мобилизация, активация, возбуждение.",
    "Сильное возбуждение и активация, суетливость.",
    "Перевозбуждение: чрезмерная активация, суетливость, напряжение.",
};

// Position (1..8) of a colour in a row.
int pos(const ColorRow& row, int colour)
{
    for (int p = 0; p < 8; ++p)
        if (row[p] == colour)
            return p + 1;
    return 0; // not reached for a valid row
}

// Each entry must be 0..7 and must not repeat, so a row of eight entries passes only when it holds
// every colour once. The range test comes before seen[c] so the index stays inside the array.
bool isRanking(const ColorRow& row)
{
    std::array<bool, 8> seen{};
    for (int c : row) {
        if (c < 0 || c > 7 || seen[c])
            return false;
        seen[c] = true;
    }
    return true;
}

// For each position p, adds the distance between p and the place of that colour in the norm. A row
// equal to kNorm gives 0. The norm reversed gives 7+5+3+1+1+3+5+7 = 32, the largest value.
int deviation(const ColorRow& row)
{
    int d = 0;
    for (int p = 1; p <= 8; ++p)
        d += std::abs(pos(kNorm, row[p - 1]) - p);
    return d;
}

// In a ranking, two distinct positions add up to 3..15, so both parts lie in 3..15 and neither is
// zero. Orange-red and yellow at 1 and 2 with dark blue and blue-green at 7 and 8 give 15/3 = 5;
// the opposite order gives 3/15 = 0.2.
double vegetative(const ColorRow& row)
{
    return double(18 - pos(row, 3) - pos(row, 4)) / double(18 - pos(row, 2) - pos(row, 1));
}

// A level outside 1..7 gives an empty text instead of reading past the table.
QString levelText(const char* const (&texts)[7], int level)
{
    return level >= 1 && level <= 7 ? QString::fromUtf8(texts[level - 1]) : QString();
}

} // namespace

// Built once, on the first call. The '\\' group never appears as a sign from CalcGroups; GetPairs
// builds its pairs from the '+' and '-' colours.
const std::array<FunctionGroup, 5>& FunctionGroups()
{
    static const std::array<FunctionGroup, 5> groups{{
        {QLatin1Char('+'), QStringLiteral("Желаемые цели или поведение, продиктованное желаемыми целями:")},
        {QLatin1Char('*'), QStringLiteral("Существующее положение вещей или поведение, уместное при существующем "
                                          "положении вещей:")},
        {QLatin1Char('='), QStringLiteral("Сдерживаемые свойства или поведение, неуместное при данном положении "
                                          "вещей:")},
        {QLatin1Char('-'), QStringLiteral("Отрицаемые или подавляемые свойства, несущие тревогу:")},
        {QLatin1Char('\\'), QStringLiteral("Актуальная проблема или поведение, вызванное стрессом:")},
    }};
    return groups;
}

QString WriteColorRow(const ColorRow& row)
{
    QStringList parts;
    for (int c : row)
        parts << QString::number(c);
    return parts.join(QLatin1Char('/'));
}

ColorRow ReadColorRow(const QString& text)
{
    // A row with too few or too many slashes, a trailing one included, yields a part count other
    // than 8 and is refused.
    const QStringList parts = text.split(QLatin1Char('/'));
    ColorRow row{};
    // A NUL would end the number it follows when read ("7\0" reads as 7): such a row is damaged as a whole.
    bool ok = parts.size() == 8 && isSoundText(text);
    // Stops at the first part that toInt rejects, because ok turns false.
    for (int p = 0; ok && p < 8; ++p)
        row[p] = parts[p].toInt(&ok);
    // The ranking check catches numbers outside 0..7 and repeats such as "0/0/1/2/3/4/5/6".
    if (!ok || !isRanking(row))
        throw DataFormatError(QStringLiteral("Сохранённый цветовой ряд «%1» повреждён: ожидаются восемь чисел от 0 "
                                             "до 7 через «/», каждое по одному разу. Введите цветовые выборы заново.")
                                  .arg(excerpt(text)));
    return row;
}

// Returns false at the first empty cell or the first row that is not a ranking. first and second
// are written only when both rows pass.
bool CheckInputData(const EnteredRow& row1, const EnteredRow& row2, QString& first, QString& second)
{
    ColorRow rows[2];
    const EnteredRow* entered[2] = {&row1, &row2};
    for (int r = 0; r < 2; ++r) {
        for (int p = 0; p < 8; ++p) {
            if (!(*entered[r])[p])
                return false;
            rows[r][p] = *(*entered[r])[p];
        }
        if (!isRanking(rows[r]))
            return false;
    }
    first = WriteColorRow(rows[0]);
    second = WriteColorRow(rows[1]);
    return true;
}

// The level is 1 plus the number of bounds at or below so. SO is a multiple of 0.5: 6.5 passes
// only 3, so it is level 2; 0 is level 1; 32 is level 7.
int SOLevel(double so)
{
    const double bounds[] = {3, 7, 13, 21, 27, 31};
    int level = 1;
    for (double b : bounds)
        if (so >= b)
            ++level;
    return level;
}

// Counts the bounds that vk exceeds by more than the margin. 6/15 lands on 0.4 and stays level 2;
// 0.5 exceeds 0.2 and 0.4 and is level 3.
int VKLevel(double vk)
{
    // The coefficient is a ratio of small whole numbers: compare with a margin far below any step it can take,
    // so that 0.4 computed as 2/5 is not read as a hair above 0.4.
    constexpr double margin = 1e-9;
    const double bounds[] = {0.2, 0.4, 0.8, 1.2, 1.9, 3.1};
    int level = 1;
    for (double b : bounds)
        if (vk > b + margin)
            ++level;
    return level;
}

IndexValue CalcSO(const ColorRow& F, const ColorRow& S)
{
    // The mean of two whole deviations, so a multiple of 0.5 in 0..32.
    const double so = (deviation(F) + deviation(S)) / 2.0;
    return {so, SOLevel(so)};
}

IndexValue CalcVK(const ColorRow& F, const ColorRow& S)
{
    const double vk = (vegetative(F) + vegetative(S)) / 2.0;
    return {vk, VKLevel(vk)};
}

QString SOLevelText(int level)
{
    return levelText(kSOTexts, level);
}

QString VKLevelText(int level)
{
    return levelText(kVKTexts, level);
}

// In level order, so level n is labels[n - 1].
const QStringList& SOLevelLabels()
{
    static const QStringList labels{QStringLiteral("оптимальное"),
                                    QStringLiteral("близкое к оптимальному"),
                                    QStringLiteral("скорее хорошее"),
                                    QStringLiteral("удовлетворительное"),
                                    QStringLiteral("скорее неблагополучное"),
                                    QStringLiteral("неблагополучное"),
                                    QStringLiteral("крайне неблагополучное")};
    return labels;
}

const QStringList& VKLevelLabels()
{
    static const QStringList labels{QStringLiteral("истощение"),
                                    QStringLiteral("низкая активность"),
                                    QStringLiteral("сниженная активность"),
                                    QStringLiteral("оптимальная мобилизация"),
                                    QStringLiteral("повышенная мобилизация"),
                                    QStringLiteral("сильное возбуждение"),
                                    QStringLiteral("перевозбуждение")};
    return labels;
}

// For each step, looks for the colour at that position of S within positions from..to of F. When
// it is found, the position gets the sign followed by the colour. With F = S = kNorm, the steps
// give +3, +4, *2, *5, =1, =6, -0, -7. Step {4,6,7,'='} finds nothing there, so position 4 keeps
// its *5.
SignRow CalcGroups(const ColorRow& F, const ColorRow& S)
{
    struct Step {
        int position; // of S
        int from, to; // window of positions of F
        char sign;
    };
    // Applied in this order; a later step overwrites the sign of its position.
    static constexpr Step steps[] = {
        {1, 1, 3, '+'}, {2, 1, 3, '+'}, {3, 1, 2, '+'}, {8, 6, 8, '-'}, {7, 6, 8, '-'}, {6, 7, 8, '-'}, {3, 3, 5, '*'},
        {4, 2, 5, '*'}, {5, 2, 4, '*'}, {4, 6, 7, '='}, {5, 5, 6, '='}, {6, 5, 6, '='}, {7, 4, 5, '='},
    };
    const auto sign = [&](char code, int position) { return QLatin1Char(code) + QString::number(S[position - 1]); };

    SignRow signs;
    for (const Step& step : steps) {
        for (int p = step.from; p <= step.to; ++p) {
            if (F[p - 1] == S[step.position - 1]) {
                signs[step.position - 1] = sign(step.sign, step.position);
                break;
            }
        }
    }
    int signed_ = 0;
    for (const QString& s : signs)
        signed_ += s.isEmpty() ? 0 : 1;
    // With fewer than four signed positions, every earlier sign is dropped. Each position then
    // takes kDefaultSigns' sign with S's colour there, so all eight are signed.
    if (signed_ < 4) {
        for (int p = 1; p <= 8; ++p)
            signs[p - 1] = sign(kDefaultSigns[p - 1], p);
    }
    return signs;
}

// Basic colours 1..4 at positions 6, 7 and 8 get "!", "!!" and "!!!". Colours 0, 6 and 7 at
// positions 1, 2 and 3 get "!!!", "!!" and "!". The two ranges never overlap, so no mark
// overwrites another.
SignRow CalcAnxiety(const ColorRow&, const ColorRow& S)
{
    const auto basic = [](int c) { return c >= 1 && c <= 4; };
    const auto additional = [](int c) { return c == 0 || c == 6 || c == 7; };
    SignRow marks;
    for (int p = 6; p <= 8; ++p)
        if (basic(S[p - 1]))
            marks[p - 1] = QString(p - 5, QLatin1Char('!'));
    for (int p = 1; p <= 3; ++p)
        if (additional(S[p - 1]))
            marks[p - 1] = QString(4 - p, QLatin1Char('!'));
    return marks;
}

std::vector<ColorPair> GetPairs(const SignRow& signs, QChar code)
{
    // Collects, in position order, the colour of every sign that starts with c. Empty entries are
    // skipped by the size test.
    const auto colours = [&](QChar c) {
        std::vector<int> out;
        for (const QString& s : signs)
            if (s.size() > 1 && s[0] == c)
                out.push_back(s.mid(1).toInt());
        return out;
    };

    std::vector<ColorPair> pairs;
    // Pairs each of the first two '+' colours at most with '-' colours: one '-' colour gives that
    // one, two give both, three or more give the second and third. With the kNorm example, P =
    // [3,4] and M = [0,7] give (3,0), (3,7), (4,0), (4,7). No '+' or no '-' gives no pairs.
    if (code == QLatin1Char('\\')) {
        const std::vector<int> P = colours(QLatin1Char('+'));
        const std::vector<int> M = colours(QLatin1Char('-'));
        if (P.empty() || M.empty())
            return pairs;
        for (std::size_t i = 0; i < std::min<std::size_t>(P.size(), 2); ++i) {
            const int x = P[i];
            if (M.size() == 1) {
                pairs.push_back({x, M[0]});
            } else if (M.size() == 2) {
                pairs.push_back({x, M[0]});
                pairs.push_back({x, M[1]});
            } else {
                pairs.push_back({x, M[1]});
                pairs.push_back({x, M[2]});
            }
        }
        return pairs;
    }

    // A lone colour pairs with itself and two colours give one pair. Three or more give (1st,2nd),
    // (2nd,3rd) and (1st,3rd), and any colour past the third goes unused. None gives an empty
    // list.
    const std::vector<int> D = colours(code);
    if (D.size() == 1)
        pairs.push_back({D[0], D[0]});
    else if (D.size() == 2)
        pairs.push_back({D[0], D[1]});
    else if (D.size() >= 3)
        pairs = {{D[0], D[1]}, {D[1], D[2]}, {D[0], D[2]}};
    return pairs;
}

QString GetInterpret(TColvane_Data& data, QChar code, int a, int b)
{
    bool known = false;
    for (const FunctionGroup& g : FunctionGroups())
        known = known || g.code == code;
    // An unknown group code or a colour outside 0..7 returns empty text before any query is made.
    if (!known || a < 0 || a > 7 || b < 0 || b > 7)
        return {};
    return data.findInterpret(code, a, b);
}

QString FormatIndexValue(double value)
{
    // Half up, with a margin for values such as 2.675 that binary fractions hold a hair below the half.
    const double rounded = std::floor(value * 100.0 + 0.5 + 1e-9) / 100.0;
    return QLocale().toString(rounded, 'f', 2);
}

} // namespace dovrel::colvane
