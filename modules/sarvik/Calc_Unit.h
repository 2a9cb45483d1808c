#pragma once
// Scoring of the inventory: answers to raw scale scores, raw scores to K-corrected T-scores.
// The counting itself is plain functions of values; ScoreAnswers and ConvertToTScores read and write through the
// data module. None of them shows a box: a refused scoring throws dovrel::ScoringError with ScoreRefusalText, the
// words the windows show.
#include "Data_Frm.h"

#include <optional>

namespace sarvik {

// The scale labels of the grids, the chart and the workbooks, in scale order: "L" … "K", "1Hs" … "9Ma", "0Si".
extern const std::array<const char*, ScaleCount> ScaleLabels;

enum class ScoreRefusal {
    NoAnswers,  // no row, or an empty answer string
    WrongCount, // the answer string is not one answer per item
};

// What the user is told when scoring is refused.
QString ScoreRefusalText(ScoreRefusal reason);

// Half up for the non-negative values of the K-correction: 3.5 -> 4, 5.2 -> 5, 2.6 -> 3.
int RoundHalfUp(double x);

// Raw scores of a complete answer string: one point on every scale whose key holds the answer's character.
// The masculinity–femininity keys count only for the sex they are meant for ("М" or "Ж").
Scores CountRawScores(const QString& answers, const std::vector<KeyColumn>& keys, const QString& sex);

// The values that are looked up in the norms: Hs, Pd, Pt, Sc and Ma with their share of K added.
Scores KCorrected(const Scores& raw);

// The T-score of each value: the norm row whose Num equals it, else the last row.
Scores LookUpTScores(const Scores& values, const NormTable& norms);

// Counts the examinee's stored answers (with the current examinee's sex) and stores the raw scores. Missing or
// incomplete answers throw dovrel::ScoringError, damaged ones dovrel::DataFormatError.
void ScoreAnswers(TSarvik_Data& data, int examineeId);

// Stores a complete answer string, marks the row complete and stores its raw scores, all as one change
// (a finished administration, an answer sheet). Nothing is stored, and dovrel::ScoringError thrown, when the string
// is not one answer per item.
void ScoreAndStoreAnswers(TSarvik_Data& data, int examineeId, const QString& answers);

// The examinee's T-scores with the norms of the given sex; nothing when the examinee has no row. Damaged scores
// throw dovrel::DataFormatError.
std::optional<Scores> ConvertToTScores(TSarvik_Data& data, int examineeId, const QString& sex);

} // namespace sarvik
