#include "ModuleExaminee.h"

namespace dovrel {

namespace {
QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}
} // namespace

void ModuleExaminee::setExaminee(const ManParams& params)
{
    ExamineeId = params.IdUser;
    ExamineeFio = text(params.Fio);
    ExamineeSex = text(params.Sex);
    ExamineeAge = params.Age;
    ExamineeGroup = text(params.GroupName);
    ExamineeTested = params.Tested == 'Y' ? QLatin1Char('Y') : QLatin1Char('N');
    TestDate = text(params.TestDate);
}

} // namespace dovrel
