/*
 * Copies the examinee record the shell passes to ShowWind into module-owned strings, checks sex
 * and age values read from the shell, and answers the shell's StoredResults query from the IDs a
 * module's answer table yields.
 */
#include "ModuleExaminee.h"

#include "DataServer.h"
#include "Database.h"
#include "Errors.h"
#include "ProgramFolder.h"
#include "StoredValue.h"

namespace dovrel {

namespace {
QString text(const char* utf8)
{
    // A null pointer becomes an empty string, as for TestDate when the examinee has no date.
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
    // Any byte other than 'Y' is taken as 'N'.
    ExamineeTested = params.Tested == 'Y' ? QLatin1Char('Y') : QLatin1Char('N');
    TestDate = text(params.TestDate);
    checkExamineeSex(ExamineeFio, ExamineeSex);
}

void checkExamineeSex(const QString& fio, const QString& sex)
{
    if (!isSoundText(sex))
        throw DataFormatError(
            QStringLiteral("Пол тестируемого «%1» в базе данных повреждён: «%2».").arg(excerpt(fio), excerpt(sex)));
}

std::optional<int> examineeAge(const Column& age, const QString& fio)
{
    try {
        // storedInteger checks the value against 5..120; its DataFormatError is rethrown with the
        // examinee's name, so the user sees whose age is damaged.
        const std::optional<qint64> years = storedInteger(age, kMinExamineeAge, kMaxExamineeAge);
        return years ? std::optional<int>(int(*years)) : std::nullopt;
    } catch (const DataFormatError& e) {
        throw DataFormatError(
            QStringLiteral("Возраст тестируемого «%1» в базе данных повреждён: %2.").arg(excerpt(fio), e.message()));
    }
}

QSet<int> examineesWithResult(const QString& module, const QString& table, const QString& select)
{
    QSet<int> out;
    // Asking must not make the database: a module never called yet has no file (on a server, a read-only
    // connection makes no schema).
    if (!moduleDatabaseMayExist(module))
        return out;
    const auto connection = openModuleDatabase(module, Connection::Mode::ReadOnly);
    Connection& db = *connection;
    if (!db.tableExists(table))
        return out;
    auto q = db.prepare(select);
    while (q.executeStep())
        out.insert(q.getColumn(0).getInt());
    return out;
}

uint8_t answerStoredResults(const int32_t* ids, int32_t count, uint8_t* stored,
                            const std::function<QSet<int>()>& withResult)
{
    // A negative count, or null arrays with a positive count, are refused before anything is read;
    // a count of 0 with null arrays passes, since the loop then touches nothing.
    if (count < 0 || (count > 0 && (!ids || !stored)))
        return 0;
    try {
        // The set is built before the first write, so a throw from it leaves Stored as it was.
        const QSet<int> found = withResult();
        for (int32_t i = 0; i < count; ++i)
            stored[i] = found.contains(ids[i]) ? 1 : 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace dovrel
