#pragma once
// A module library called as the shell calls it: every call goes through the shell's own ModuleRunner, which loads
// the library, calls one export, flushes deferred deletes and unloads it.
#include "ManParams.h"
#include "ModuleRunner.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace dovrel::test {

// Each call fails the test when the export was not called (the library did not load or lacks it; the result is
// then 0xFF), and when anything of the library stays mapped afterwards. Texts the module handed to the scripted
// boxes are the kit's copies, so they are checked after the call as the shell would see them.
class ModuleHarness {
public:
    explicit ModuleHarness(QString libraryPath);

    uint8_t showWind(const ManParams& params);
    uint8_t exportToExcel(int idDb, const QString& dbName);
    // StoredResults answered into `stored`, one entry per id: an entry the module does not write keeps what the
    // test put there, so a test can tell "answered 0" from "not answered".
    uint8_t storedResults(const std::vector<int32_t>& ids, std::vector<uint8_t>& stored);
    // Any export with arguments of the test's choosing (ModuleRunner::call).
    template <class Function, class Call>
    uint8_t call(const char* name, Call&& makeCall)
    {
        return checked(name, ModuleRunner::call<Function>(path_, name, std::forward<Call>(makeCall)));
    }

    const QString& path() const { return path_; }

private:
    uint8_t checked(const char* name, const ModuleRunner::Result& result);

    QString path_;
};

} // namespace dovrel::test
