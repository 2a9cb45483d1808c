#pragma once
#include "ManParams.h"

#include <QChar>
#include <QSet>
#include <QString>

#include <functional>

namespace dovrel {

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

    void setExaminee(const ManParams& params);
};

// The examinees whose row in a module's answer database holds a result: `select` yields their ID_USER, read
// through a read-only connection to `path`. A database or `table` the module has not made yet holds none.
QSet<int> examineesWithResult(const QString& path, const QString& table, const QString& select);

// The module's side of StoredResults (ManParams.h): Stored[i] tells whether Ids[i] is among `withResult()`, which is
// read once. A failure gives 0 with nothing written, and no exception crosses into the shell.
uint8_t answerStoredResults(const int32_t* ids, int32_t count, uint8_t* stored,
                            const std::function<QSet<int>()>& withResult);

} // namespace dovrel
