#pragma once
// The module interface, shell side: the examinee record for ShowWind and one load, call and unload of a library.

#include "ExamineeModel.h"
#include "ManParams.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

namespace dovrel {

// The examinee record for ShowWind with the texts it points to. The texts live as long as this object; the
// pointers are never null except TestDate when Tested is 'N'.
class ExamineeParams {
public:
    // `testDate` is the module's date for the examinee (invalid when none).
    ExamineeParams(const Examinee& examinee, const QDate& testDate);
    ExamineeParams(const ExamineeParams&) = delete;
    ExamineeParams& operator=(const ExamineeParams&) = delete;
    const ManParams& params() const { return params_; }

private:
    QByteArray fio_, sex_, group_, date_;
    ManParams params_{};
};

// Loads a module library for one call and unloads it on every path, after flushing deferred deletes.
class ModuleRunner {
public:
    enum class Outcome { NotLoaded, NoFunction, Called };
    struct Result {
        Outcome outcome = Outcome::NotLoaded;
        uint8_t value = 0; // the export's result when Called
    };
    // Called just before and just after the export (the main window hides and shows itself); `after` runs on
    // every path once `before` has run, errors included. Either may be empty.
    struct Hooks {
        std::function<void()> before;
        std::function<void()> after;
    };

    // A bare or relative library name is taken in the program folder when the file is there; otherwise it is
    // passed to the system's search unchanged. Absolute paths stay as they are.
    static QString resolveLibrary(const QString& library);

    // ShowWind(params) with the hooks around the call. An exception from the call passes on after clean-up.
    static Result showWind(const QString& library, const ManParams& params, const Hooks& hooks = {});
    // ExportToExcel(idDb, dbName as UTF-8).
    static Result exportToExcel(const QString& library, int idDb, const QString& dbName);
    // StoredResults(ids): `stored` gets one answer per id (1: the examinee holds a result in the module) when the
    // result is Called with value 1, and is emptied otherwise. NoFunction for a module without the export.
    static Result storedResults(const QString& library, const std::vector<int32_t>& ids, std::vector<uint8_t>& stored);
    // ResearchData (ManParams.h): `research` makes the call with the export found and gives its result. NoFunction for
    // a module without the export.
    static Result researchData(const QString& library, const std::function<uint8_t(ResearchDataFunction)>& research);
    // ProtectResults(protect) for the examinees whose keys the caller lends (ManParams.h). NoFunction for a module
    // without the export.
    static Result protectResults(const QString& library, bool protect);

    // Loads the library, finds the export `name` as a `Function` and hands it to `makeCall`, whose value is the
    // export's result; the library is unloaded afterwards on every path. The calls above are made through it.
    template <class Function, class Call>
    static Result call(const QString& library, const char* name, Call&& makeCall)
    {
        return callResolved(library, name,
                            [&](QFunctionPointer function) { return makeCall(reinterpret_cast<Function>(function)); });
    }

private:
    static Result callResolved(const QString& library, const char* name,
                               const std::function<uint8_t(QFunctionPointer)>& makeCall);
};

} // namespace dovrel
