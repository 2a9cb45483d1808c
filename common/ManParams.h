#pragma once
// The contract between the shell and a test module. The shell loads the module library for one call of one of its
// two exports and unloads it right after. Both exports are plain C functions under their undecorated names, with
// the system's standard calling convention.

#include <cstdint>

#if defined(_WIN32)
#define DOVREL_CALL __stdcall
#define DOVREL_EXPORT __declspec(dllexport)
#else
#define DOVREL_CALL
#define DOVREL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The examinee handed to ShowWind, by value. Texts are UTF-8, zero-terminated, owned by the shell and valid for the
// call; Fio, Sex and GroupName are never null (an empty value is an empty text). TestDate is null when Tested is
// 'N', else the module's date for the examinee as "5 марта 2003".
struct ManParams {
    int32_t IdUser;
    const char* Fio;
    const char* Sex;
    int32_t Age;
    const char* GroupName;
    char Tested; // 'Y' or 'N'
    char Filler[3];
    const char* TestDate;
};

// Runs the module's window for one examinee; 1 when a test result was stored during the call, else 0.
using ShowWindFunction = uint8_t(DOVREL_CALL*)(ManParams params);
// Writes the results of the examinees of database IdDb (named DbName) to a spreadsheet; the shell ignores the result.
using ExportToExcelFunction = uint8_t(DOVREL_CALL*)(int32_t IdDb, const char* DbName);

#if defined(DOVREL_MODULE_BUILD)
DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params);
DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName);
#endif
}

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ManParams) == 28, "the examinee record crosses the library boundary as 28 bytes");
#endif
