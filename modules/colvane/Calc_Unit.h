#pragma once
// The colour test's calculations: plain routines on the two colour rows of an examinee, without state of their own.
//
// A colour row is the examinee's ranking of the eight colour cards, most liked first: entry k (0-based) is the
// colour chosen at position k + 1. Colours: 0 grey, 1 dark blue, 2 blue-green, 3 orange-red, 4 yellow, 5 violet,
// 6 brown, 7 black. F is the first row, S the second.

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace dovrel::colvane {

class TColvane_Data;

using ColorRow = std::array<int, 8>;
// One text per position of the second row: function-group signs ("+3", "*0") or marks ("!!"), empty where none.
using SignRow = std::array<QString, 8>;
// A row as typed into the entry grid: a cell may still be empty.
using EnteredRow = std::array<std::optional<int>, 8>;

// An index with its level 1..7.
struct IndexValue {
    double value = 0;
    int level = 0;
};

// A colour pair whose interpretation paragraph is looked up: first colour, second colour.
struct ColorPair {
    int first = 0;
    int second = 0;
    bool operator==(const ColorPair&) const = default;
};

// The five function groups in the order the interpretation lists them.
struct FunctionGroup {
    QChar code;      // "+", "*", "=", "-" or "\"
    QString heading; // the heading of the group in the interpretation
};
const std::array<FunctionGroup, 5>& FunctionGroups();

// The stored text of a row: the eight colours joined by "/", e.g. "2/4/3/1/5/6/0/7".
QString WriteColorRow(const ColorRow& row);
// Reads a stored row back. Anything but eight whole numbers 0..7, each once, throws DataFormatError with a Russian
// message: a damaged row must not turn into a wrong result.
ColorRow ReadColorRow(const QString& text);

// The check of the entry window's OK: both rows complete and each a ranking of all eight colours. On success the
// two stored texts are returned through first and second.
bool CheckInputData(const EnteredRow& row1, const EnteredRow& row2, QString& first, QString& second);

// Total deviation from the autogenic norm (0..32) and its level.
IndexValue CalcSO(const ColorRow& F, const ColorRow& S);
// Vegetative coefficient (0.2..5) and its level.
IndexValue CalcVK(const ColorRow& F, const ColorRow& S);
int SOLevel(double so); // lower bounds inclusive: 3 is level 2
int VKLevel(double vk); // upper bounds inclusive: 0.4 is level 2

// The paragraph shown for a level 1..7 of each index.
QString SOLevelText(int level);
QString VKLevelText(int level);
// The same levels in a few words, for tables of many examinees ("близкое к оптимальному"), in level order.
const QStringList& SOLevelLabels();
const QStringList& VKLevelLabels();

// Function-group sign of each position of S.
SignRow CalcGroups(const ColorRow& F, const ColorRow& S);
// Anxiety and compensation marks of each position of S (F is not used).
SignRow CalcAnxiety(const ColorRow& F, const ColorRow& S);
// The colour pairs of one function group, in the order their paragraphs are shown.
std::vector<ColorPair> GetPairs(const SignRow& signs, QChar code);
// The interpretation paragraph of a pair of a group; empty when the content has none.
QString GetInterpret(TColvane_Data& data, QChar code, int a, int b);

// An index value as the results show it: rounded half up to two decimals, in the locale's number form ("6,50").
QString FormatIndexValue(double value);

} // namespace dovrel::colvane
