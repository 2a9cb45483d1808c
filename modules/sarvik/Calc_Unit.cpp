/*
 * Turns an answer string into thirteen raw scale scores, and raw scores into T-scores.
 * CountRawScores matches the answers against the key columns, KCorrected adds shares of K to five
 * scales, and LookUpTScores reads each value's T-score from a norm table sorted on its first
 * column. The functions that use the data module check the stored or given answers first, and
 * refuse with a ScoringError that carries ScoreRefusalText; otherwise they store or convert
 * through TSarvik_Data.
 */
#include "Calc_Unit.h"

#include "Errors.h"

#include <cmath>

namespace sarvik {

// The labels follow the order of the Scale enum below, so index j labels scale j.
const std::array<const char*, ScaleCount> ScaleLabels = {"L",   "F",   "K",   "1Hs", "2D",  "3Hy", "4Pd",
                                                         "5Mf", "6Pa", "7Pt", "8Sc", "9Ma", "0Si"};

namespace {
enum Scale { L, F, K, Hs, D, Hy, Pd, Mf, Pa, Pt, Sc, Ma, Si };

const QString kMale = QStringLiteral("М");
const QString kFemale = QStringLiteral("Ж");

// K's share, formed in extended precision and narrowed to double before rounding, as the norms were made.
int share(long double fraction, int k)
{
    // For K of 13: 0.5 gives 6.5, rounded to 7; 0.4 gives 5.2, rounded to 5; 0.2 gives 2.6,
    // rounded to 3.
    return RoundHalfUp(static_cast<double>(fraction * static_cast<long double>(k)));
}
} // namespace

QString ScoreRefusalText(ScoreRefusal reason)
{
    return reason == ScoreRefusal::WrongCount
               ? QStringLiteral("Количество ответов не совпадает с количеством утверждений. Завершите процесс "
                                "тестирования.")
               : QStringLiteral("Данные по тестируемому не получены. Проведите процесс тестирования или введите "
                                "данные тестирования.");
}

int RoundHalfUp(double x)
{
    // Only the fraction above the whole part decides: 7.5 gives 8 and 7.49 gives 7.
    const double t = std::trunc(x);
    return static_cast<int>(x - t >= 0.5 ? t + 1 : t);
}

Scores CountRawScores(const QString& answers, const std::vector<KeyColumn>& keys, const QString& sex)
{
    Scores raw{};
    for (const KeyColumn& key : keys) {
        int target = key.target;
        if (target == KeyColumn::MfForMen)
            target = sex == kMale ? Mf : -1;
        else if (target == KeyColumn::MfForWomen)
            target = sex == kFemale ? Mf : -1;
        if (target < 0)
            continue;
        // Only items present in both the answers and the key are compared, and an empty key cell
        // holds a null character, which matches no "+" or "-".
        const qsizetype n = std::min<qsizetype>(answers.size(), static_cast<qsizetype>(key.perItem.size()));
        for (qsizetype i = 0; i < n; ++i)
            if (answers[i] == key.perItem[i])
                ++raw[target];
    }
    return raw;
}

Scores KCorrected(const Scores& raw)
{
    Scores v = raw;
    const int k = raw[K];
    v[Hs] += share(0.5L, k);
    v[Pd] += share(0.4L, k);
    // Pt and Sc take all of K, while Hs, Pd and Ma take a rounded share.
    v[Pt] += k;
    v[Sc] += k;
    v[Ma] += share(0.2L, k);
    return v;
}

Scores LookUpTScores(const Scores& values, const NormTable& norms)
{
    Scores t{};
    for (int j = 0; j < ScaleCount; ++j) {
        const auto row = std::lower_bound(norms.begin(), norms.end(), values[j],
                                          [](const NormRow& r, int value) { return r[0] < value; });
        // lower_bound finds the first row whose Num is not below the value, but that row is used
        // only on an exact match; otherwise the last row, which has the highest Num, is used. With
        // rows for Num 10 and 14, a value of 12 reads the last row.
        const NormRow& used = (row != norms.end() && (*row)[0] == values[j]) ? *row : norms.back();
        // Column 0 is Num, so the T-score of scale j sits in column j + 1.
        t[j] = used[j + 1];
    }
    return t;
}

namespace {
void refuse(ScoreRefusal reason)
{
    throw dovrel::ScoringError(ScoreRefusalText(reason));
}

void check(TSarvik_Data& data, const QString& answers)
{
    // The empty string is tested first, so it is reported as no answers rather than as a wrong
    // count.
    if (answers.isEmpty())
        refuse(ScoreRefusal::NoAnswers);
    if (answers.size() != data.itemCount())
        refuse(ScoreRefusal::WrongCount);
}
} // namespace

void ScoreAnswers(TSarvik_Data& data, int examineeId)
{
    const std::optional<UserRow> row = data.findUser(examineeId);
    if (!row)
        refuse(ScoreRefusal::NoAnswers);
    // Damage is checked before the count, so a bad character is reported as damage rather than as
    // a refusal.
    if (!row->answerDamage.isEmpty())
        throw dovrel::DataFormatError(row->answerDamage);
    check(data, row->answer);
    // Only the raw scores are written; Answer and NotEnd keep their stored values.
    data.storeCountedScores(examineeId, CountRawScores(row->answer, data.keys(), data.ExamineeSex));
}

void ScoreAndStoreAnswers(TSarvik_Data& data, int examineeId, const QString& answers)
{
    // The check comes before counting, so a refused string leaves nothing stored.
    check(data, answers);
    data.storeScoredAnswers(examineeId, answers, CountRawScores(answers, data.keys(), data.ExamineeSex));
}

std::optional<Scores> ConvertToTScores(TSarvik_Data& data, int examineeId, const QString& sex)
{
    const std::optional<UserRow> row = data.findUser(examineeId);
    if (!row)
        return std::nullopt;
    if (!row->scoreDamage.isEmpty())
        throw dovrel::DataFormatError(row->scoreDamage);
    // K-correction happens only here, at conversion time; the stored raw scores stay uncorrected.
    return LookUpTScores(KCorrected(row->raw), data.norms(sex));
}

} // namespace sarvik
