#pragma once
// The data of a research export: each test module describes its scales and hands over one result per tested
// examinee; the shell adds the examinees. ResearchExport.h writes it out.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace dovrel::research {

enum class ScaleKind {
    RawScore,
    Sten,
    SecondOrderSten,
    TScore,
    ValueWithLevel // a value and its level 1..n (the colour test's SO and VK): two variables
};

// One scale as a module describes it.
struct Scale {
    QString id; // Latin letters, digits and "_", beginning with a letter ("A", "Q1", "Hs", "SO"); with the kind,
                // unique within its test whatever the letter case
    QString label; // Russian, one line ("Фактор A", "Суммарное отклонение от аутогенной нормы")
    ScaleKind kind = ScaleKind::RawScore;
    double minimum = 0; // the range of the value
    double maximum = 0;
    int decimals = 0;        // of the value; 0 for whole numbers
    QStringList levelLabels; // ValueWithLevel: short labels of the levels 1, 2, ... (within 60 characters each)
};

// A test as its module describes it for research.
struct Test {
    QString code;  // lower-case Latin letters and digits, beginning with a letter ("quindar"): its variables' prefix
    QString title; // the test's Russian name
    std::vector<Scale> scales;
    // The module's content is the shipped demonstration set: its scores have no meaning (the codebook says so).
    bool demonstrationContent = false;
};

// One examinee's result in a test.
struct Result {
    qint64 examineeId = 0;      // the examinee's ID_USER: joins the result to its examinee, never written out
    QDate testDate;             // the examinee's date of this test
    std::vector<double> values; // one per scale; NaN: no value
    std::vector<int> levels;    // one per scale, used by ValueWithLevel scales; 0: no level. May be empty.
};

// What a module hands over: its description and the results of the examinees it has results for.
struct TestResults {
    Test test;
    std::vector<Result> results;
};

// An examinee as the shell keeps them.
struct Examinee {
    qint64 id = 0; // ID_USER; never written out
    QString fio;
    QString sex; // "М" or "Ж"
    int age = 0;
    QString group;
};

struct Dataset {
    std::vector<Examinee> examinees; // in the shell's order
    std::vector<TestResults> tests;  // in the order of the module list
};

// The name of a scale's variable: the test's code, the scale's id and a mark of its kind ("quindar_A_raw",
// "quindar_A_sten", "quindar_FE_sten", "sarvik_Hs_t", "colvane_SO"); a ValueWithLevel scale's level adds "_level".
QString variableName(const Test& test, const Scale& scale);
QString levelVariableName(const Test& test, const Scale& scale);
// A short ASCII name of the kind, as the long form writes it: raw, sten, sten2, t, value.
QString kindCode(ScaleKind kind);
// The kind in Russian ("сырой балл", "стен", ...).
QString kindLabel(ScaleKind kind);

// Checks what a module described and handed over: codes and ids in their form, variable names unique whatever the
// letter case, sensible ranges and level labels, one value (and level, when given) per scale in every result.
// Throws DataFormatError naming the test and what is wrong.
void validate(const TestResults& results);

// A module's results as bytes that cross the plug-in boundary (CBOR), and back. decodeTestResults validates
// what it reads and throws DataFormatError for anything malformed.
QByteArray encodeTestResults(const TestResults& results);
TestResults decodeTestResults(const QByteArray& bytes);

} // namespace dovrel::research
