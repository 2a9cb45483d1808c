/*
 * Scores one examinee. Raw scores come from the stored answer string run through the key table,
 * or, when there is none, from the stored score string. Each primary raw score becomes a sten
 * through the norm bands of the one group matching sex and age. Optionally, weighted sums of the
 * stens become second-order stens through their own bands. Stored strings that fail to decode
 * throw DataFormatError, and norm lookups that find no single match throw ScoringError. The score
 * string joins the scores with "-", and EncodeRawScores and DecodeRawScores are inverses of each
 * other.
 */
#include "Calc_Unit.h"

#include "Data_Frm.h"

#include "Errors.h"
#include "StoredValue.h"

namespace quindar {

namespace {

const QString kRawDelimiter = QStringLiteral("-");

// The sten of the one band of `factor` that holds `value`; throws dovrel::ScoringError when none or several do.
int lookUpSten(const std::vector<Band>& bands, int factor, int value)
{
    // Every matching band is counted, so overlapping bands are caught as well as gaps. Two bands
    // of factor 3 that both cover 5 give found = 2, and the function throws.
    int found = 0;
    int match = 0;
    for (const Band& b : bands) {
        if (b.factor == factor && b.markMin <= value && value <= b.markMax) {
            ++found;
            match = b.sten;
        }
    }
    if (found != 1)
        throw dovrel::ScoringError(QStringLiteral("Невозможно определить значение стена ") + QString::number(factor));
    return match;
}

RawScores rawScoresOf(TQuindar_Data& data, const UserRow& row)
{
    // A recorded damage text is thrown before anything is decoded.
    if (!row.damage.isEmpty())
        throw dovrel::DataFormatError(row.damage);
    // Stored answers take precedence: the score string is read only when the answer string is
    // empty.
    if (!row.blankData.isEmpty())
        return ComputeRawScores(DecodeAnswers(row.blankData), data.keys());
    return DecodeRawScores(row.ballsData);
}

} // namespace

const QStringList& ScaleCaptions()
{
    static const QStringList captions{"A", "B", "C", "E",  "F",  "G",  "H",  "I",  "L",
                                      "M", "N", "O", "Q1", "Q2", "Q3", "Q4", "MD", "FB"};
    return captions;
}

const QStringList& SecondCaptions()
{
    static const QStringList captions{"FE", "FT", "FU", "FS"};
    return captions;
}

// The field is 1-based and is taken between the (n-1)th and nth delimiter. For n = 2 and "5-12-7",
// '5' is skipped, the first '-' makes seen 1, "12" is collected, and the second '-' stops the
// loop. A final field needs no trailing delimiter; n = 0, or n past the last field, gives "".
QString ExtractDelimitedField(int n, const QString& text, const QString& delimiters)
{
    QString field;
    int seen = 0;
    for (const QChar c : text) {
        if (seen == n)
            break;
        if (delimiters.contains(c))
            ++seen;
        else if (seen == n - 1)
            field += c;
    }
    return field;
}

Answers DecodeAnswers(const QString& answerString)
{
    Answers answers{};
    // Only the first ItemCount characters are decoded, and a shorter string leaves the remaining
    // answers at 0. The whole string is then passed to isSoundText.
    const qsizetype count = std::min<qsizetype>(answerString.size(), ItemCount);
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = answerString[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('3'))
            throw dovrel::DataFormatError(
                QStringLiteral("Сохранённые ответы тестируемого повреждены: на месте утверждения %1 стоит «%2» "
                               "вместо 0, 1, 2 или 3.")
                    .arg(i + 1)
                    .arg(dovrel::excerpt(QString(c))));
        // '0' decodes to 0, which ComputeRawScores treats as no answer.
        answers[i] = c.unicode() - '0';
    }
    if (!dovrel::isSoundText(answerString))
        throw dovrel::DataFormatError(
            QStringLiteral("Сохранённые ответы тестируемого повреждены: после ответа на утверждение %1 стоит «%2».")
                .arg(ItemCount)
                .arg(dovrel::excerpt(answerString.mid(ItemCount))));
    return answers;
}

RawScores DecodeRawScores(const QString& rawScoreString)
{
    // Each of the ScaleCount fields is then parsed. An empty or missing field fails toInt and
    // throws, naming its scale caption.
    if (!dovrel::isSoundText(rawScoreString))
        throw dovrel::DataFormatError(QStringLiteral("Сохранённые сырые баллы тестируемого повреждены: «%1».")
                                          .arg(dovrel::excerpt(rawScoreString)));
    RawScores scores{};
    for (int k = 1; k <= ScaleCount; ++k) {
        const QString field = ExtractDelimitedField(k, rawScoreString, kRawDelimiter);
        bool ok = false;
        const int value = field.toInt(&ok);
        if (!ok || value < 0 || value > RawScoreMax)
            throw dovrel::DataFormatError(
                QStringLiteral("Сохранённые сырые баллы тестируемого повреждены: балл по шкале %2 («%3») "
                               "не является числом от 0 до %1.")
                    .arg(RawScoreMax)
                    .arg(ScaleCaptions()[k - 1], dovrel::excerpt(field)));
        scores[k - 1] = value;
    }
    return scores;
}

QString EncodeRawScores(const RawScores& scores)
{
    QStringList fields;
    for (int s : scores)
        fields << QString::number(s);
    // For example, scores 3, 10, … are joined as "3-10-…", in the scale order that DecodeRawScores
    // reads back.
    return fields.join(kRawDelimiter);
}

RawScores ComputeRawScores(const Answers& answers, const std::vector<KeyRow>& keys)
{
    RawScores raw{};
    for (const KeyRow& key : keys) {
        // Key rows that name a factor or item outside the ranges are skipped without error.
        if (key.factor < 1 || key.factor > ScaleCount || key.question < 1 || key.question > ItemCount)
            continue;
        const int a = answers[key.question - 1];
        if (a == 0)
            continue;
        // Ball_two is tested first: a row whose two answer numbers are equal gives 2 points.
        if (a == key.ballTwo)
            raw[key.factor - 1] += 2;
        else if (a == key.ballOne)
            raw[key.factor - 1] += 1;
    }
    return raw;
}

int FindNormGroup(TQuindar_Data& data, const QString& sex, int age)
{
    // Exactly one norm group must match. Both no match and overlapping groups throw.
    const std::vector<int> groups = data.normGroups(sex, age);
    if (groups.size() != 1)
        throw dovrel::ScoringError(QStringLiteral("Не корректный возраст или пол!"));
    return groups.front();
}

void ComputeStens(TQuindar_Data& data, const RawScores& raw, int normGroup, Stens& stens)
{
    const std::vector<Band>& bands = data.normBands(normGroup);
    // Only the first PrimaryCount raw scores get stens, looked up as factors 1 upward. Any later
    // raw scores are not converted.
    for (int i = 1; i <= PrimaryCount; ++i)
        stens[i - 1] = lookUpSten(bands, i, raw[i - 1]);
}

SecondSums ComputeSecondOrder(const Stens& s)
{
    // The enumerators give the indices 0 to 15 of the stens, in the caption order A to Q4.
    enum { A, B, C, E, F, G, H, I, L, M, N, O, Q1, Q2, Q3, Q4 };
    return {
        7 * s[A] + 4 * s[F] + 5 * s[H] - 3 * s[Q2],
        -4 * s[C] + 3 * s[L] + 3 * s[O] + 5 * s[Q4],
        2 * s[E] + s[L] + s[M] + s[Q1] + s[Q2],
        3 * s[G] + 3 * s[Q3] + s[L] + s[Q2],
    };
}

void ComputeSecondStens(TQuindar_Data& data, const SecondSums& sums, SecondStens& stens)
{
    // The j-th sum is looked up as factor j in the second-order bands.
    const std::vector<Band>& bands = data.normSecondBands();
    for (int j = 1; j <= SecondCount; ++j)
        stens[j - 1] = lookUpSten(bands, j, sums[j - 1]);
}

void ScoreExaminee(TQuindar_Data& data, const UserRow& row, const QString& sex, int age, bool secondOrder,
                   ExamineeScores& scores)
{
    // If the norm group or a sten lookup throws, scores keeps the raw scores and any stens already
    // written. When secondOrder is false, scores.second is left untouched.
    scores.raw = rawScoresOf(data, row);
    ComputeStens(data, scores.raw, FindNormGroup(data, sex, age), scores.stens);
    if (secondOrder)
        ComputeSecondStens(data, ComputeSecondOrder(scores.stens), scores.second);
}

} // namespace quindar
