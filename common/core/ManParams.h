#pragma once
// The contract between the shell and a test module. The shell loads the module library for one call of one of its
// exports and unloads it right after. The exports are plain C functions under their undecorated names, with the
// system's standard calling convention: ShowWind and ExportToExcel, which every module has, and StoredResults and
// ResearchData, which a module may leave out.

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

// Optional. Tells for many examinees at once whether the module holds a stored result for each: the result a call
// of ShowWind returning 1 stands for. For i from 0 to Count - 1, Stored[i] becomes 1 when the examinee with ID_USER
// Ids[i] has one, else 0. Returns 1 when it answered, 0 when it could not tell (its folder or database unreadable);
// Stored is then left as it was. It shows no window and no message, makes and changes nothing, and takes the time of
// one reading of the module's answer table, however many examinees are asked about.
// At start the shell asks each module that has it about the examinees without a date of that module, and gives
// today's date to those with a result: a date that could not be written after ShowWind (the shell database locked,
// the program ended) is put right there. A module without it is left out of that repair and works as before.
using StoredResultsFunction = uint8_t(DOVREL_CALL*)(const int32_t* Ids, int32_t Count, uint8_t* Stored);

// Optional. Hands over the module's results of the examinees of database IdDb for the research export, so that the
// shell writes the data of every test in one set of files without knowing any test. The module describes its
// scales and gives one result per examinee it holds a result for, encoded as dovrel::research::encodeTestResults
// does (CBOR; common/core/report/Research.h): the examinee's ID_USER, one value per scale (missing ones as NaN),
// the levels of value-and-level scales. The test dates are the shell's (the module's date column), so the module
// may leave them out. It reads the examinees (sex and age for its norms) from the shell database, as ExportToExcel
// does, and changes nothing.
// During the call it calls Progress(Context, Done, Total) now and then, where Total is the number of examinees it
// works through; a Progress returning 0 asks it to stop. On success it calls Receive(Context, Bytes, Size) once,
// with bytes that stay valid only during that call, and returns 1. It returns 0 when it stopped on request or
// failed; a failure is shown to the user in the general error box before it returns, and no exception crosses.
using ResearchProgressFunction = uint8_t(DOVREL_CALL*)(void* Context, int32_t Done, int32_t Total);
using ResearchReceiveFunction = void(DOVREL_CALL*)(void* Context, const uint8_t* Bytes, int64_t Size);
using ResearchDataFunction = uint8_t(DOVREL_CALL*)(int32_t IdDb, void* Context, ResearchProgressFunction Progress,
                                                   ResearchReceiveFunction Receive);

// Optional. Encrypts (Protect 1) or decrypts (Protect 0) the module's stored results of the examinees whose data
// keys the shell lends for the call under ExamineeKeysProperty: a password set on or removed from their examinee
// database, or examinees moved between a protected and a clear database. One transaction in the module's database;
// a value already in the asked form is left as it is, so a conversion broken off (the program killed) is finished
// by calling again. Returns 1 when done (also when the module holds nothing for them), 0 when it failed, with nothing
// changed; it shows no window and no message, and no exception crosses. A module that stores nothing of an
// examinee's results may leave it out.
using ProtectResultsFunction = uint8_t(DOVREL_CALL*)(uint8_t Protect);

#if defined(DOVREL_MODULE_BUILD)
DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params);
DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName);
DOVREL_EXPORT uint8_t DOVREL_CALL StoredResults(const int32_t* Ids, int32_t Count, uint8_t* Stored);
DOVREL_EXPORT uint8_t DOVREL_CALL ResearchData(int32_t IdDb, void* Context, ResearchProgressFunction Progress,
                                               ResearchReceiveFunction Receive);
DOVREL_EXPORT uint8_t DOVREL_CALL ProtectResults(uint8_t Protect);
#endif
}

// Values beside the exports. A module runs in the shell's process and sees its application object, so what the
// shell (or a test standing in for it) sets as a property of the application object holds during the call. A
// property that is not set leaves the module at its default.
namespace dovrel {
// QString: the program folder, where the module list, templates, help and content databases are (default: the
// folder of the program). Tests point it at a temporary program folder.
inline constexpr char ProgramFolderProperty[] = "dovrel.programFolder";
// QDateTime: the moment taken as now (default: the system clock). Tests fix the date a result is stored with.
inline constexpr char ClockProperty[] = "dovrel.clock";
// quintptr: the address of the dovrel::Dialogs service that shows message boxes (default: real boxes). Tests
// install scripted answers.
inline constexpr char DialogsProperty[] = "dovrel.dialogs";
// quintptr: the guarded bytes of a key lent for one call (KeyHandOver.h); none for a database without a password.
// The current examinee's data key during ShowWind; the open database's key during ExportToExcel and ResearchData.
inline constexpr char ExamineeKeyProperty[] = "dovrel.examineeKey";
inline constexpr char DatabaseKeyProperty[] = "dovrel.databaseKey";
// quintptr: the address of a dovrel::KeyRing (KeyHandOver.h) with the data keys of the examinees whose results
// ProtectResults converts, for that call.
inline constexpr char ExamineeKeysProperty[] = "dovrel.examineeKeys";
// QVariantMap: the PostgreSQL server that holds the examinee data (keys host, port, database, user, sslmode,
// service; DataServer.h), set by the shell for its whole run; not set: SQLite files in the DB folder. A module then
// keeps its answer table in its own schema there and reads the shell's examinees from the schema "dovrel".
inline constexpr char ServerProperty[] = "dovrel.server";
// quintptr: the address of the server password's UTF-8 bytes, zero-terminated, lent by the shell for one call of an
// export when the user typed it at start (not set when libpq finds it in ~/.pgpass or a service file). A module
// uses it only to open its connections during the call and keeps no copy.
inline constexpr char ServerPasswordProperty[] = "dovrel.serverPassword";
} // namespace dovrel

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ManParams) == 28, "the examinee record crosses the library boundary as 28 bytes");
#endif
