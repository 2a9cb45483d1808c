#pragma once
#include "ManParams.h"

#include <QChar>
#include <QString>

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

} // namespace dovrel
