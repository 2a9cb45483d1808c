/*
 * Wraps ModuleRunner calls for tests: each call goes through checked, which expects the export to
 * have been called and the library to be unmapped, then runs pending events.
 */
#include "ModuleHarness.h"

#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace dovrel::test {

ModuleHarness::ModuleHarness(QString libraryPath)
    : path_(std::move(libraryPath))
{}

uint8_t ModuleHarness::showWind(const ManParams& params)
{
    return checked("ShowWind", ModuleRunner::showWind(path_, params));
}

uint8_t ModuleHarness::exportToExcel(int idDb, const QString& dbName)
{
    return checked("ExportToExcel", ModuleRunner::exportToExcel(path_, idDb, dbName));
}

uint8_t ModuleHarness::storedResults(const std::vector<int32_t>& ids, std::vector<uint8_t>& stored)
{
    // A size mismatch is reported, then the vector is resized so the module still writes within
    // one entry per id.
    EXPECT_EQ(stored.size(), ids.size()) << "one answer per examinee";
    stored.resize(ids.size());
    return call<StoredResultsFunction>("StoredResults", [&](StoredResultsFunction storedResults) {
        return storedResults(ids.data(), static_cast<int32_t>(ids.size()), stored.data());
    });
}

uint8_t ModuleHarness::checked(const char* name, const ModuleRunner::Result& result)
{
    const bool called = result.outcome == ModuleRunner::Outcome::Called;
    EXPECT_TRUE(called) << name << " was not called in " << path_.toStdString();
    EXPECT_FALSE(libraryMapped(path_)) << "the library stayed mapped after " << name;
    // Nothing the module left behind (a timer, a posted event) may run now: its code is gone.
    QCoreApplication::processEvents();
    // 0xFF replaces the module's answer when the export was not called.
    return called ? result.value : 0xFF;
}

} // namespace dovrel::test
