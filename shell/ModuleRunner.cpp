// The calling side of the module interface: one load, one call, one unload.
#include "ModuleRunner.h"

#include "ProgramFolder.h"
#include "RuDate.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>

namespace dovrel {

namespace {
// A zero-terminated text for the record: an empty value is an empty text, never a null pointer.
const char* textOf(const QByteArray& bytes)
{
    return bytes.isNull() ? "" : bytes.constData();
}

// A stored text for the record. A NUL inside a damaged value would end the text there and hand the module a
// plausible beginning ("М" of "М\0Ж"): it goes as U+FFFD, which the module takes for damage.
QByteArray recordText(const QString& text)
{
    QString whole = text;
    return whole.replace(QChar(QChar::Null), QChar(QChar::ReplacementCharacter)).toUtf8();
}
} // namespace

ExamineeParams::ExamineeParams(const Examinee& examinee, const QDate& testDate)
    : fio_(recordText(examinee.fio))
    , sex_(recordText(examinee.sex))
    , group_(recordText(examinee.group))
    , date_(testDate.isValid() ? longDate(testDate).toUtf8() : QByteArray())
{
    params_.IdUser = static_cast<int32_t>(examinee.id);
    params_.Fio = textOf(fio_);
    params_.Sex = textOf(sex_);
    params_.Age = examinee.age.value_or(0);
    params_.GroupName = textOf(group_);
    params_.Tested = testDate.isValid() ? 'Y' : 'N';
    params_.TestDate = testDate.isValid() ? date_.constData() : nullptr;
}

namespace {

// Unloads the library when the call is over, on every path. Anything the module left for deferred deletion is
// deleted first: its code must not run after its library is gone.
class LoadedModule {
public:
    explicit LoadedModule(const QString& path)
        : library_(path)
    {
        loaded_ = library_.load();
    }
    ~LoadedModule()
    {
        if (!loaded_)
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        library_.unload();
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return loaded_; }
    QFunctionPointer resolve(const char* name) { return library_.resolve(name); }

private:
    QLibrary library_;
    bool loaded_ = false;
};

// Runs `after` when the call is over, errors included.
class AfterCall {
public:
    explicit AfterCall(const std::function<void()>& after)
        : after_(after)
    {}
    ~AfterCall()
    {
        if (after_)
            after_();
    }
    AfterCall(const AfterCall&) = delete;
    AfterCall& operator=(const AfterCall&) = delete;

private:
    const std::function<void()>& after_;
};

} // namespace

QString ModuleRunner::resolveLibrary(const QString& library)
{
    if (library.isEmpty() || QDir::isAbsolutePath(library))
        return library;
    // The loader would not look in the program folder (it searches from Qt's own library), so take it there first.
    const QString inProgramFolder = programPath(library);
    return QFileInfo::exists(inProgramFolder) ? inProgramFolder : library;
}

ModuleRunner::Result ModuleRunner::callResolved(const QString& library, const char* name,
                                                const std::function<uint8_t(QFunctionPointer)>& makeCall)
{
    if (library.isEmpty())
        return {};
    LoadedModule module(resolveLibrary(library));
    if (!module.loaded())
        return {Outcome::NotLoaded, 0};
    const QFunctionPointer function = module.resolve(name);
    if (!function)
        return {Outcome::NoFunction, 0};
    return {Outcome::Called, makeCall(function)};
}

ModuleRunner::Result ModuleRunner::showWind(const QString& library, const ManParams& params, const Hooks& hooks)
{
    return call<ShowWindFunction>(library, "ShowWind", [&](ShowWindFunction showWind) {
        if (hooks.before)
            hooks.before();
        AfterCall after(hooks.after);
        return showWind(params);
    });
}

ModuleRunner::Result ModuleRunner::exportToExcel(const QString& library, int idDb, const QString& dbName)
{
    return call<ExportToExcelFunction>(library, "ExportToExcel", [&](ExportToExcelFunction exportToExcel) {
        const QByteArray name = dbName.toUtf8();
        return exportToExcel(static_cast<int32_t>(idDb), name.constData());
    });
}

ModuleRunner::Result ModuleRunner::researchData(const QString& library,
                                                const std::function<uint8_t(ResearchDataFunction)>& research)
{
    return call<ResearchDataFunction>(library, "ResearchData", research);
}

ModuleRunner::Result ModuleRunner::storedResults(const QString& library, const std::vector<int32_t>& ids,
                                                 std::vector<uint8_t>& stored)
{
    stored.clear();
    return call<StoredResultsFunction>(library, "StoredResults", [&](StoredResultsFunction storedResults) {
        std::vector<uint8_t> answers(ids.size(), 0);
        const uint8_t value = storedResults(ids.data(), static_cast<int32_t>(ids.size()), answers.data());
        if (value == 1)
            stored = std::move(answers);
        return value;
    });
}

ModuleRunner::Result ModuleRunner::protectResults(const QString& library, bool protect)
{
    return call<ProtectResultsFunction>(library, "ProtectResults", [&](ProtectResultsFunction protectResults) {
        return protectResults(protect ? 1 : 0);
    });
}

} // namespace dovrel
