#pragma once
// Scoring of the 16-factor questionnaire: stored answers or raw scores -> 18 raw scores -> 16 primary stens through
// the norm group of the examinee's sex and age -> 4 second-order sums and their stens.
// Plain routines; the ones that need norms or keys read them through the data module.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace quindar {

class TQuindar_Data;

inline constexpr int ItemCount = 187;   // statements of the questionnaire
inline constexpr int ScaleCount = 18;   // 16 primary factors, then MD and FB
inline constexpr int PrimaryCount = 16; // scales with stens
inline constexpr int SecondCount = 4;   // FE, FT, FU, FS
inline constexpr int RawScoreMax = 26;  // a raw score lies in 0..26

using Answers = std::array<int, ItemCount>;      // 0 unanswered, else the alternative 1..3
using RawScores = std::array<int, ScaleCount>;   // scale order A ... Q4, MD, FB
using Stens = std::array<int, PrimaryCount>;     // A ... Q4
using SecondSums = std::array<int, SecondCount>; // FE, FT, FU, FS
using SecondStens = std::array<int, SecondCount>;

// Column titles in scale order: A, B, C, E, F, G, H, I, L, M, N, O, Q1, Q2, Q3, Q4, MD, FB.
const QStringList& ScaleCaptions();
// FE, FT, FU, FS.
const QStringList& SecondCaptions();

// One row of the scoring key: the answer Ball_two to item ID_Question earns 2 points on scale Factor, Ball_one 1.
struct KeyRow {
    int question = 0;
    int factor = 0; // 1..18 in scale order, 0 = the row does not score
    int ballTwo = 0;
    int ballOne = 0;
};

// A norm band: raw scores (or second-order sums) Mark_Min..Mark_Max, both inclusive, give Sten.
struct Band {
    int factor = 0;
    int markMin = 0;
    int markMax = 0;
    int sten = 0;
};

// What the user is told when a norm lookup finds no single row, under this caption.
inline const QString CalcErrorCaption = QStringLiteral("Ошибка расчета");
// What the caller says after a failed lookup, and its caption.
inline const QString CalcChainFailedText = QStringLiteral("Ошибка в расчетах! Дальнейшее продолжение невозможно!");
inline const QString CalcChainFailedCaption = QStringLiteral("Ошибка в расчетах!");

// The n-th field (1-based) of text cut at every character of delimiters; adjacent delimiters enclose an empty field,
// and a field beyond the last one is empty.
QString ExtractDelimitedField(int n, const QString& text, const QString& delimiters);

// The answers of a stored answer string: one digit 0..3 per item, item 1 first. Characters after the 187th are
// ignored unless they are damage (a NUL, a byte that was not UTF-8); items past the end of a shorter string count as
// unanswered. Throws dovrel::DataFormatError for any other character.
Answers DecodeAnswers(const QString& answerString);
// The 18 raw scores of a stored raw score string ("12-0-26-...", joined by "-"). Throws dovrel::DataFormatError
// when a field is missing, not a whole number or outside 0..26, or the string holds a NUL or a byte that was not
// UTF-8.
RawScores DecodeRawScores(const QString& rawScoreString);
// The stored form of raw scores: 18 numbers joined by "-".
QString EncodeRawScores(const RawScores& scores);

// Adds the key points of the answers per scale. Rows with Factor 0, unanswered items and rows that name an item
// outside 1..187 or a scale outside 1..18 add nothing.
RawScores ComputeRawScores(const Answers& answers, const std::vector<KeyRow>& keys);

// The norm group (ID_Age) of exactly one Ages row that fits the sex code and age; throws dovrel::ScoringError with
// the user's message when none or several fit.
int FindNormGroup(TQuindar_Data& data, const QString& sex, int age);
// The 16 primary stens from the Norm bands of the group; throws dovrel::ScoringError with the user's message when a
// factor does not fall into exactly one band (stens before it are set).
void ComputeStens(TQuindar_Data& data, const RawScores& raw, int normGroup, Stens& stens);
// The weighted sums FE, FT, FU, FS of the primary stens (B, I and N take no part).
SecondSums ComputeSecondOrder(const Stens& stens);
// The second-order stens from the NormSecond bands; throws as ComputeStens does.
void ComputeSecondStens(TQuindar_Data& data, const SecondSums& sums, SecondStens& stens);

// What the answer table holds for one examinee.
struct UserRow {
    int userId = 0;
    QString blankData;   // answer string, empty when only raw scores were entered
    QString ballsData;   // raw score string, empty when none was typed in
    int typeForm = 0;    // 0 form A, 1 form B (0 when the row has no answers)
    QString damage = {}; // why the row cannot be scored (a damaged stored form); empty when it can
};

// Everything the results show for one examinee.
struct ExamineeScores {
    RawScores raw{};
    Stens stens{};
    SecondStens second{};
};

// The whole chain for a stored row, its raw scores from the answers when there are any, else from the stored raw
// scores. With secondOrder false the chain ends after the primary stens. A failed lookup throws the lookup's
// dovrel::ScoringError (the raw scores are set by then; the windows add CalcChainFailedText); a damaged row throws
// dovrel::DataFormatError.
void ScoreExaminee(TQuindar_Data& data, const UserRow& row, const QString& sex, int age, bool secondOrder,
                   ExamineeScores& scores);

} // namespace quindar
