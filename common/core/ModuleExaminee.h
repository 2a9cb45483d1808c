#pragma once
#include "ManParams.h"

#include <QChar>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace dovrel {

class Column;

// The ages the shell's examinee editor takes.
inline constexpr int kMinExamineeAge = 5;
inline constexpr int kMaxExamineeAge = 120;

// What a test module keeps of the examinee the shell hands to ShowWind, beside the flag that becomes ShowWind's
// result. Each module's data module holds it; the shell's texts are copied, since they live only for the call.
struct ModuleExaminee {
    int ExamineeId = 0;
    QString ExamineeFio;
    QString ExamineeSex;
    int ExamineeAge = 0;
    QString ExamineeGroup;
    QChar ExamineeTested = QLatin1Char('N'); // 'Y' when the examinee has a date of this test
    QString TestDate;                        // "5 марта 2003"; empty while there is none
    bool ResultStored = false;               // a result was stored during this call

    // Throws DataFormatError (checkExamineeSex) when the sex is damaged: norms and keys are chosen by it.
    void setExaminee(const ManParams& params);
};

// The examinees whose row in a module's answer database holds a result: `select` yields their ID_USER, read
// through a read-only connection to the answer database of `module` (its folder name; DataServer.h). A database
// or `table` the module has not made yet holds none.
QSet<int> examineesWithResult(const QString& module, const QString& table, const QString& select);

// The module's side of StoredResults (ManParams.h): Stored[i] tells whether Ids[i] is among `withResult()`, which is
// read once. A failure gives 0 with nothing written, and no exception crosses into the shell.
uint8_t answerStoredResults(const int32_t* ids, int32_t count, uint8_t* stored,
                            const std::function<QSet<int>()>& withResult);

// The examinee's particulars as a module reads them from the shell: the ShowWind record, or a row of the shell
// database (FIO, AGE, SEX, GROUP) in an all-examinees export. Damage throws DataFormatError naming the examinee.

// A sex letter with a NUL or a byte that was not UTF-8 inside is damaged (the shell hands a NUL over as U+FFFD).
void checkExamineeSex(const QString& fio, const QString& sex);
// AGE: nothing when none is stored, else a whole number the examinee editor takes.
std::optional<int> examineeAge(const Column& age, const QString& fio);

} // namespace dovrel
