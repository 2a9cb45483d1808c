#pragma once
// The shell's data module: the shell database, the settings, the examinee list, the catalogue, the groups, the
// clipboard and the runs of modules. Windows only show what it gives and call it; failures come as typed exceptions
// (Errors.h), never as message boxes. The plain rules it uses have headers of their own (Sorting.h, Passwords.h,
// Calc_Unit.h, ExamineeModel.h, ModuleRunner.h, ShellModules.h, MakerAddresses.h, Catalogue.h).
//
// The shell database DB/Dovrel.db:
//   "DB"(ID_DB INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT, KEYRECORD TEXT, CONVERSION TEXT)
//   "USER"(ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, FIO TEXT, AGE INTEGER, SEX TEXT,
//          "GROUP" TEXT, then one DATE column per module section of Dovrel_Mod.ini, dates as ISO text, and DATA_KEY
//          TEXT among them: where it stands depends on the schema version the file was made with; on a server AGE
//          is TEXT, a number in the clear or ciphertext, since an integer column there refuses the ciphertext)
//   "GROUP"(ID_GROUP INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, "DESC" TEXT)
//
// Protected examinee databases (DataProtection.h). A database with a password has a key record (DB.KEYRECORD,
// which proves the password: PASSWORD stays empty) and each of its examinees a data key wrapped by the database key
// (USER.DATA_KEY); FIO, AGE, SEX and GROUP are stored encrypted with the examinee's key (an empty value stays empty),
// and so are the examinee's module results in the modules' databases. A database without a password is stored in
// the clear, as are the test dates and IDs of all. The database key is held in guarded memory while the database is
// open and wiped when another is opened or the data module ends.
// Setting or removing a password converts the shell's rows in one transaction and each module's rows in one of the
// module's (ProtectResults, ManParams.h). The shell file and the module files are separate databases, so DB.CONVERSION
// marks a conversion under way ("protect" or "unprotect"): the next opening with the password finishes it
// (the module conversions skip what is done already) before anything reads the database.
// A database with a password hash from before (PASSWORD set, no key record) is protected at its first opening.

#include "Calc_Unit.h"
#include "Catalogue.h"
#include "DataServer.h"
#include "Database.h"
#include "Errors.h"
#include "ExamineeModel.h"
#include "ModuleRunner.h"
#include "ShellModules.h"

#include "KeyHandOver.h"
#include "SecureKey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dovrel {

// ---------------------------------------------------------------------------------------------------------------
// Failures the windows turn into their own messages

// The data folder's DB folder does not exist. message() is the text the start-up shows before it ends the program:
// "Не могу открыть базу данных! Не существует папки DB!"
class DbFolderMissing : public Error {
public:
    DbFolderMissing();
};

// An edit of an examinee that another workstation changed or deleted since the editor read it: nothing was
// written. message() says so in Russian and shows the current values; current() holds them, nothing when the
// examinee was deleted.
class ExamineeChangedElsewhere : public Error {
public:
    explicit ExamineeChangedElsewhere(const std::optional<ExamineeInput>& current);
    const std::optional<ExamineeInput>& current() const { return current_; }

private:
    std::optional<ExamineeInput> current_;
};

// ---------------------------------------------------------------------------------------------------------------
// The shell's data module

// A group of GROUP.
struct ExamineeGroup {
    int id = 0; // ID_GROUP
    QString name;
};

class TDovrel_DataModule {
public:
    static constexpr int kSchemaVersion = 2;

    // DataModuleCreate: writes the system-scope setting "Path" (skipped silently when not writable; tests redirect
    // it with QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder)); makes an installed
    // program's data folder on its first start; checks the DB folder (throws DbFolderMissing); opens DB/Dovrel.db,
    // creating the tables empty when missing and migrating older
    // schema versions forward; AddModuleColumns; reads Dovrel.ini; reads the module list.
    // Engine failures throw DbError.
    // On a server (DataServer.h), `serverPassword` (UTF-8) is the password the user typed at start, empty when
    // libpq finds one itself: kept for the run and lent to each module call.
    explicit TDovrel_DataModule(const QByteArray& serverPassword = {});
    // DataModuleDestroy when not yet done; never throws.
    ~TDovrel_DataModule();
    TDovrel_DataModule(const TDovrel_DataModule&) = delete;
    TDovrel_DataModule& operator=(const TDovrel_DataModule&) = delete;

    // Saves "LastSorting" (SortFields joined by ",") and "BestFit" to Dovrel.ini, section General, and closes the
    // database. Done once.
    void DataModuleDestroy();

    // --- State and settings
    QStringList SortFields; // "FIO", "AGE DESC", ... as read from "LastSorting" (valid entries only)
    int CurrentDbId = 0;    // the open examinee database; 0 = none chosen yet in this run
    QString SearchField;    // "FIO", "AGE" or "GROUP" of the last successful search; empty when none
    QString SearchText;
    bool SearchWholeWord = false;
    bool BestFit = true; // "BestFit", default true
    QString WebSite;     // "WebSite", with a default
    QString SupportMail; // "SupportMail", with a default

    // Sections of Dovrel_Mod.ini (valid identifiers) in file order, and one by name (case-insensitive).
    const std::vector<ModuleInfo>& modules() const { return modules_; }
    const ModuleInfo* module(const QString& name) const;

    // Checks the USER columns against the module list: one ALTER TABLE ADD COLUMN per section without a column of
    // that name (compared without regard to case); invalid names skipped; nothing removed. Run by the constructor.
    void AddModuleColumns();
    // USER's columns in table order.
    QStringList userColumns();

    // --- The examinee list
    ExamineeModel& userQuery() { return *userQuery_; }
    // Rebuilds the list statement from the valid entries of SortFields (each column quoted, in Russian order
    // without regard to case, DESC where asked); no order clause when none.
    void RefreshData();
    // RefreshData, then the examinees of CurrentDbId reloaded into userQuery(). The window keeps its current
    // examinee through idAt()/rowOfId().
    void ReopenUserQuery();
    // The order clause in use (" ORDER BY ..." or empty).
    QString orderClause() const { return orderClause_; }

    // --- Catalogue of examinee databases
    std::vector<ExamineeDatabase> databases(); // by name, without regard to case
    std::optional<ExamineeDatabase> database(int id);
    // The password check of the chooser: the typed text proves the database's password, or for a protected
    // database its recovery code. The database key it opens is kept for the openDatabase or editDatabase of that
    // database that follows (a database with only a password hash is protected here, at its first opening).
    // Throws KeyRecordDamaged for a damaged key record.
    bool checkPassword(int id, const QString& typed);
    // Whether the database's values are stored encrypted (it has a password).
    bool databaseProtected(int id);
    // The checks of the database form's OK, in order: both password fields equal; in adding mode, no database
    // whose NAME equals the typed name (as typed, compared without regard to case).
    DbFormRefusal checkDatabaseForm(bool adding, const QString& name, const QString& password,
                                    const QString& passwordAgain);
    // Stores a new database (name trimmed; with a password, a key record for a new database key), makes it the
    // open database (CurrentDbId), and returns its ID_DB. With `recoveryCode`, a recovery code is made and written
    // there, to be shown once.
    int addDatabase(const QString& name, const QString& password, QString* recoveryCode = nullptr);
    // Changes a database's name and password and makes it the open database. A password set on a clear database
    // encrypts its examinees and their module results (`recoveryCode` as above); an empty one on a protected
    // database decrypts them; another password re-wraps the database key only. A protected database needs its key:
    // its password proved just before (checkPassword) or the database open.
    void editDatabase(int id, const QString& name, const QString& password, QString* recoveryCode = nullptr);
    // Whether the database is the open one.
    bool isOpenDatabase(int id) const { return id != 0 && id == CurrentDbId; }
    // Deletes the catalogue row only (its examinees stay in USER). Throws Error for the open database.
    void deleteDatabase(int id);
    // Makes a database the open one (the chooser's OK), with the key its password check opened, and finishes a
    // conversion broken off. Throws Error for a protected database whose password was not proved.
    void openDatabase(int id);
    // The open database's key; null for a database without a password.
    const SecureKey& databaseKey() const { return databaseKey_; }

    // --- Examinees
    // Inserts into the open database; returns the new ID_USER.
    qint64 addExaminee(const ExamineeInput& input);
    // With `before` (the values the editor started from), the row is written only when it still holds them;
    // otherwise throws ExamineeChangedElsewhere with what it holds now (decrypted in a protected database).
    void updateExaminee(qint64 id, const ExamineeInput& input, const std::optional<ExamineeInput>& before = {});
    // Deletes exactly these examinees in one statement (module data is not touched).
    void deleteExaminees(const QList<qint64>& ids);

    // --- Groups
    std::vector<ExamineeGroup> groups(); // by name, without regard to case
    QStringList groupNames();
    // Names are stored untrimmed; duplicates are allowed. An empty name is refused with Error (the window asks
    // before calling and shows its own message).
    int addGroup(const QString& name);
    void renameGroup(int id, const QString& name);
    void deleteGroup(int id);

    // --- Running modules
    enum class TestOutcome { NotRun, NoResult, ResultStored, DateNotStamped };
    // ShowTestSoftware for the examinee `id` and the module section `moduleName`: ManParams from the list row,
    // the library called through ModuleRunner with the hooks; on 1 today's date is stamped into the module's
    // column and the list reloaded (the window then makes the first row current). NotRun when the module, the
    // library or ShowWind is missing (nothing shown).
    // While another program keeps the shell database locked, the stamp fails after the lock retries and
    // `retryStamp` is asked whether to try again (no function: no second try). Once it says no: DateNotStamped,
    // the module's result is stored and the date is not, the list stays as it was; StampStoredResults writes the
    // date at the next start.
    TestOutcome ShowTestSoftware(const QString& moduleName, qint64 id, const ModuleRunner::Hooks& hooks = {},
                                 const std::function<bool()>& retryStamp = {});
    // ExpExcelClick: ExportToExcel(CurrentDbId, its NAME). NoFunction → the window shows its message.
    ModuleRunner::Outcome ExpExcel(const QString& moduleName);
    // Writes today's date into the module's column of an examinee (the column must be a USER column). Throws
    // DbLocked while another program keeps the shell database locked.
    void stampTestDate(const QString& moduleColumn, qint64 id);
    // Run at start: the dates of results whose stamp was lost (the shell database locked at the time, the program
    // ended between the module's store and the stamp). Each module whose library offers StoredResults is loaded
    // once and asked about all examinees, of every examinee database, without its date; those with a result get
    // today's date, in one transaction. Modules without the export or that cannot tell are left out, and none is
    // loaded when no date is missing. Returns how many dates were written; throws DbLocked when the shell
    // database is locked (nothing is written then: the next start tries again).
    int StampStoredResults();

    // --- Transfer between databases
    // Copies the examinees, in the order given (selection order), into the clipboard table "sys"; emptied first.
    void copyExaminees(const QList<qint64>& ids);
    // copyExaminees, then deletes them at once and reloads the list.
    void cutExaminees(const QList<qint64>& ids);
    // Inserts the clipboard's rows into the open database (one transaction) and reloads the list; returns how many.
    // The clipboard keeps its rows. Cut examinees keep their ID_USER at their first paste, so their module results
    // stay theirs: between protected databases only their data keys are re-wrapped; into or out of a protected
    // database their results are encrypted or decrypted by the modules. Copies (and every later paste) get new
    // ID_USER values, and in a protected database keys of their own; module results are not copied.
    int pasteExaminees();
    // Set by the first cut or copy of the run.
    bool clipboardFilled() const { return clipboardFilled_; }

    // --- Search (the remembered search is set on a match, cleared on a miss)
    // From the first row; returns the matching row or -1.
    int Search(const QString& field, const QString& text, bool wholeWord);
    // From the row after `currentRow` with the remembered search; -1 when none (the search stays remembered).
    int SearchNext(int currentRow);
    bool searchRemembered() const { return !SearchField.isEmpty(); }

    // --- Working together (a server): each change of examinees is announced to the other workstations; the list
    // window watches notificationSocket() (-1 on files) and asks takeOthersChanges() whether to reload.
    int notificationSocket() const { return db_->notificationSocket(); }
    // Whether another workstation changed examinees of the open database since the last call.
    bool takeOthersChanges();
    // The server password lent to the modules for one call (nothing on files or when libpq finds it itself).
    ServerPasswordLoan lendServerPassword() const { return ServerPasswordLoan(serverPassword_); }

    // The connection, for tests and benchmarks.
    Connection& connection() { return *db_; }

private:
    void migrate();
    void readSettings();
    int stampStoredResults();
    void writeRegistryPath();
    void ensureClipboard();
    void announce(qint64 dbId);
    QStringList clipboardSourceColumns();

    // Protection (Protection.cpp)
    SecureKey takeKey(int id);
    SecureKey protectDatabase(int id, const QString& password, QString* recoveryCode);
    void unprotectDatabase(int id, const SecureKey& key);
    void finishConversion(int id);
    void setConversionMark(int id, const char* mark);
    KeyRing examineeKeys(int id, const SecureKey& databaseKey);
    void convertResults(const KeyRing& keys, bool protect);
    // Writes FIO, AGE, SEX and GROUP of an examinee: encrypted with `dataKey` (stored wrapped too) when given.
    void writeExamineeValues(qint64 id, const ExamineeInput& input, const SecureKey* dataKey,
                             const QString& wrappedKey = {});
    // The examinee's data key in the open (protected) database.
    SecureKey examineeKey(qint64 id);

    QByteArray serverPassword_;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Connection> memory_; // the clipboard database: table "sys"
    QStringList clipboardColumns_;       // its columns: those of USER from the third on
    QList<bool> clipboardIntegers_;      // which of them hold integers
    std::unique_ptr<ExamineeModel> userQuery_;
    std::vector<ModuleInfo> modules_;
    QString userQueryText_;
    QString orderClause_;
    bool clipboardFilled_ = false;
    bool destroyed_ = false;
    // The clipboard's rows came from a cut (their ID_USER kept until the first paste) in this order, with their data
    // keys when they came from a protected database.
    std::vector<qint64> clipboardIds_;
    bool clipboardCut_ = false;
    KeyRing clipboardKeys_;

    struct ProvedKey {
        int id = 0;
        SecureKey key;
    };
    ProvedKey proved_;      // opened by the last password check, for the opening or change that follows
    SecureKey databaseKey_; // the open database's key; null when it has no password
};

// The shell database's schema brought to TDovrel_DataModule::kSchemaVersion (the tables DB, USER, GROUP without
// module columns), on a file or a server.
void migrateShellDatabase(Connection& db);

} // namespace dovrel
