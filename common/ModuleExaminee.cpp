/*
 * Copies the examinee the shell passes into a module's own strings and checks the stored sex and
 * age. Data-format errors are reworded to name the examinee whose record is damaged.
 */
#include "ModuleExaminee.h"

#include "Errors.h"
#include "StoredValue.h"

#include <SQLiteCpp/Column.h>

namespace dovrel {

namespace {
QString text(const char* utf8)
{
    // A null pointer becomes a null QString, as with TestDate for an untested examinee.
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
    // Any value other than 'Y' is kept as 'N'.
    ExamineeTested = params.Tested == 'Y' ? QLatin1Char('Y') : QLatin1Char('N');
    TestDate = text(params.TestDate);
    // Runs after all fields are copied, so the fields are set even when it throws.
    checkExamineeSex(ExamineeFio, ExamineeSex);
}

void checkExamineeSex(const QString& fio, const QString& sex)
{
    if (!isSoundText(sex))
        throw DataFormatError(QStringLiteral("Пол тестируемого «%1» в базе данных повреждён: «%2».")
                                  .arg(excerpt(fio), excerpt(sex)));
}

std::optional<int> examineeAge(const SQLite::Column& age, const QString& fio)
{
    try {
        const std::optional<qint64> years = storedInteger(age, kMinExamineeAge, kMaxExamineeAge);
        // A nullopt from storedInteger is passed on as no age.
        return years ? std::optional<int>(int(*years)) : std::nullopt;
    } catch (const DataFormatError& e) {
        // The caught message is kept and prefixed with the examinee's name.
        throw DataFormatError(
            QStringLiteral("Возраст тестируемого «%1» в базе данных повреждён: %2.").arg(excerpt(fio), e.message()));
    }
}

} // namespace dovrel
