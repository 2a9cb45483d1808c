#pragma once
// The shell's data layer and every piece of shell logic that needs no widget (library shell_core).
// Windows only show what these classes give and call them; failures come as typed exceptions (Errors.h), never as
// message boxes. Everything lives in namespace dovrel.
//
// The shell database DB/Dovrel.db:
//   "DB"(ID_DB INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT)
//   "USER"(ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, FIO TEXT, AGE INTEGER, SEX TEXT,
//          "GROUP" TEXT, then one DATE column per module section of Dovrel_Mod.ini, dates as ISO text)
//   "GROUP"(ID_GROUP INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, "DESC" TEXT)

#include "Database.h"
#include "Errors.h"
#include "ManParams.h"
#include "ModuleExaminee.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDate>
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

// ---------------------------------------------------------------------------------------------------------------
// Sorting of the examinee list

// One entry of SortFields: a column of USER, ascending or descending.
struct SortEntry {
    QString column;            // as the table spells it
    bool descending = false;
    bool operator==(const SortEntry&) const = default;
};

// An entry of SortFields or of "LastSorting" as text ("FIO", "AGE DESC", "age desc") checked against the columns
// of USER: the column compared without regard to letter case, optionally followed by DESC in any letter case.
// Anything else (an unknown column, ASC, a second word, punctuation) gives nothing.
std::optional<SortEntry> parseSortEntry(const QString& entry, const QStringList& userColumns);
// The valid entries of a list, in order; invalid ones dropped.
std::vector<SortEntry> validSortEntries(const QStringList& entries, const QStringList& userColumns);
// "FIO" or "AGE DESC".
QString sortEntryText(const SortEntry& entry);

// The sort state after a click on the title of `column` (field name, compared without regard to case):
// plain click — the clicked column alone, ascending unless it was ascending before (then descending);
// Ctrl-click — other columns kept; unsorted → appended ascending; ascending → descending in place;
// descending → removed, the later ones move up.
QStringList sortFieldsAfterTitleClick(const QStringList& sortFields, const QString& column, bool ctrl);

// What a title shows: its 1-based position in the order and its direction; nothing when the column is not sorted.
struct SortMark {
    int position = 0;
    bool descending = false;
};
std::optional<SortMark> sortMarkOf(const QStringList& sortFields, const QString& column);

// ---------------------------------------------------------------------------------------------------------------
// The maker's addresses from Dovrel.ini: the shell hands them to the desktop, so only what they stand for passes

// "WebSite": an http or https address with a host (a bare host name gets http://, as in a browser's address bar).
// Anything else (another scheme, a file, a user name before the host) gives the maker's site.
QString webSiteSetting(const QString& configured);
// "SupportMail": one plain mail address, name@domain. Anything a mail program would read as more (a second
// address, a subject, a header, a "mailto:") gives the maker's support address.
QString supportMailSetting(const QString& configured);

// ---------------------------------------------------------------------------------------------------------------
// Module list

// A section of Dovrel_Mod.ini whose name is a valid identifier (other sections are skipped: the name goes into
// statements as a column name).
struct ModuleInfo {
    QString name;          // section name: the date column and the name of both menu items
    QString field;         // "Menu": the USER column the grid column shows (the section name when the key is empty)
    QString caption;       // "Caption": both menu items
    QString shortCaption;  // "ShortCaption": the grid column's title
    QString library;       // "Module": the library path; a bare or relative name is taken in the program folder
};
// The valid sections of program folder + "/Dovrel_Mod.ini" in file order.
std::vector<ModuleInfo> readModules();

// ---------------------------------------------------------------------------------------------------------------
// The examinee list (User_Query) as an item model

// One examinee row as the shell reads it.
struct Examinee {
    qint64 id = 0;                 // ID_USER
    qint64 dbId = 0;               // ID_DBUSER
    QString fio;
    std::optional<int> age;
    QString sex;                   // "Ж", "М" or empty
    QString group;                 // empty when none
    QList<QDate> dates;            // one per module column of the model, invalid when null
};

// The examinees of the open database in the order of SortFields. Read-only; rows are fetched once per reload into
// compact storage (no per-row objects). Columns: ID_USER, FIO, AGE, SEX, GROUP, then one date column per module
// whose field is a column of USER, in module-list order. Display texts: AGE in decimal (empty when null), dates as
// dd.MM.yyyy (empty when null). Header: the Russian titles (ShortCaption for module columns); FieldRole gives the
// column's field name, the thing SortFields and the title clicks speak of. AGE and SEX are centred.
class ExamineeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn = 0, FioColumn, AgeColumn, SexColumn, GroupColumn, FirstDateColumn };
    static constexpr int FieldRole = Qt::UserRole + 1;   // header: field name; data: the same for every cell
    static constexpr int IdRole = Qt::UserRole + 2;      // data: the row's ID_USER (qint64)

    explicit ExamineeModel(QObject* parent = nullptr);
    ~ExamineeModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Examinee examinee(int row) const;
    qint64 idAt(int row) const;
    // The row of an ID_USER, -1 when it is not in the list. Constant time.
    int rowOfId(qint64 id) const;
    // The column showing a field (compared without regard to case), -1 when none.
    int columnOfField(const QString& field) const;
    QString fieldOf(int column) const;
    // A module's date for a row (invalid when null or when the module has no column).
    QDate dateAt(int row, const QString& field) const;
    // The value a search compares, before upper-casing: FIO, GROUP as text, AGE in decimal (empty when null).
    QString searchValue(int row, const QString& field) const;

    // Used by the data module: sets the module columns and replaces all rows by the statement's result.
    // The statement yields ID_USER, ID_DBUSER, FIO, AGE, SEX, GROUP, then the date columns in that order.
    void setModuleColumns(const std::vector<ModuleInfo>& modules);
    QStringList dateFields() const;
    void load(Statement& statement);

private:
    struct Row;
    struct Store;
    std::unique_ptr<Store> store_;
};

// ---------------------------------------------------------------------------------------------------------------
// Passwords of the examinee databases: a salted slow hash (Argon2id, interactive limits), never the text.

// The stored form of a password; the empty password gives the empty text. About 0.15 s.
QString hashPassword(const QString& password);
// Whether a typed password proves the stored form: an empty stored form is matched only by an empty text;
// otherwise the hash is verified (so letter case counts). About 0.15 s for a non-empty stored form.
bool verifyPassword(const QString& stored, const QString& typed);

// ---------------------------------------------------------------------------------------------------------------
// Plain rules of the examinee editor

enum class AgeCheck { Valid, NotANumber, OutOfRange };
struct AgeInput {
    AgeCheck check = AgeCheck::NotANumber;
    int age = 0;
};
// The age field's text: a whole number from 5 to 120.
AgeInput checkAge(const QString& text);
constexpr int kMinAge = kMinExamineeAge; // the modules check stored ages against the same bounds
constexpr int kMaxAge = kMaxExamineeAge;

// "Женский" → "Ж", "Мужской" → "М", anything else → empty (no sex chosen).
QString sexLetter(const QString& word);
// "Ж" → "Женский", "М" → "Мужской", else empty.
QString sexWord(const QString& letter);
// The group the editor selects for a stored GROUP: the name itself when a group of that name exists, else empty.
QString groupToSelect(const QStringList& groupNames, const QString& stored);

// An examinee as the editor writes it.
struct ExamineeInput {
    QString fio;       // stored as typed
    int age = 0;
    QString sex;       // "Ж" or "М"
    QString group;     // empty when none
};

// ---------------------------------------------------------------------------------------------------------------
// Search over the list in its current order

// The first row at or after `fromRow` whose value of `field` ("FIO", "AGE" or "GROUP") matches `text`: both
// upper-cased by Unicode rules; whole value equal when `wholeWord`, else a non-empty text the value begins with.
// -1 when none (no wrap to the top).
int findExamineeRow(const ExamineeModel& list, const QString& field, const QString& text, bool wholeWord,
                    int fromRow);

// ---------------------------------------------------------------------------------------------------------------
// The module interface, shell side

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
        uint8_t value = 0;   // the export's result when Called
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
    // ResearchData (ManParams.h): `call` makes the call with the export found and gives its result. NoFunction for
    // a module without the export.
    static Result researchData(const QString& library, const std::function<uint8_t(ResearchDataFunction)>& call);
};

// ---------------------------------------------------------------------------------------------------------------
// The shell's data module

// An examinee database of the catalogue.
struct ExamineeDatabase {
    int id = 0;               // ID_DB
    QString name;
    bool hasPassword = false;
};

// A group of GROUP.
struct ExamineeGroup {
    int id = 0;               // ID_GROUP
    QString name;
};

// Why the database form's OK stays in the form.
enum class DbFormRefusal { None, PasswordsDiffer, NameTaken };

class TDovrel_DataModule {
public:
    static constexpr int kSchemaVersion = 1;

    // DataModuleCreate: writes the system-scope setting "Path" (skipped silently when not writable; tests redirect
    // it with QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder)); makes an installed
    // program's data folder on its first start; checks the DB folder (throws DbFolderMissing); opens DB/Dovrel.db,
    // creating the tables empty when missing and migrating older
    // schema versions forward; AddModuleColumns; reads Dovrel.ini; reads the module list.
    // Engine failures throw DbError.
    TDovrel_DataModule();
    // DataModuleDestroy when not yet done; never throws.
    ~TDovrel_DataModule();
    TDovrel_DataModule(const TDovrel_DataModule&) = delete;
    TDovrel_DataModule& operator=(const TDovrel_DataModule&) = delete;

    // Saves "LastSorting" (SortFields joined by ",") and "BestFit" to Dovrel.ini, section General, and closes the
    // database. Done once.
    void DataModuleDestroy();

    // --- State and settings
    QStringList SortFields;          // "FIO", "AGE DESC", ... as read from "LastSorting" (valid entries only)
    int CurrentDbId = 0;             // the open examinee database; 0 = none chosen yet in this run
    QString SearchField;             // "FIO", "AGE" or "GROUP" of the last successful search; empty when none
    QString SearchText;
    bool SearchWholeWord = false;
    bool BestFit = true;             // "BestFit", default true
    QString WebSite;                 // "WebSite", with a default
    QString SupportMail;             // "SupportMail", with a default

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
    std::vector<ExamineeDatabase> databases();         // by name, without regard to case
    std::optional<ExamineeDatabase> database(int id);
    // The password check of the chooser: the typed text proves the database's password.
    bool checkPassword(int id, const QString& typed);
    // The checks of the database form's OK, in order: both password fields equal; in adding mode, no database
    // whose NAME equals the typed name (as typed, compared without regard to case).
    DbFormRefusal checkDatabaseForm(bool adding, const QString& name, const QString& password,
                                    const QString& passwordAgain);
    // Stores a new database (name trimmed, password hashed; empty password = empty text), makes it the open
    // database (CurrentDbId), and returns its ID_DB.
    int addDatabase(const QString& name, const QString& password);
    // Changes a database's name and password the same way and makes it the open database.
    void editDatabase(int id, const QString& name, const QString& password);
    // Whether the database is the open one.
    bool isOpenDatabase(int id) const { return id != 0 && id == CurrentDbId; }
    // Deletes the catalogue row only (its examinees stay in USER). Throws Error for the open database.
    void deleteDatabase(int id);
    // Makes a database the open one (the chooser's OK).
    void openDatabase(int id) { CurrentDbId = id; }

    // --- Examinees
    // Inserts into the open database; returns the new ID_USER.
    qint64 addExaminee(const ExamineeInput& input);
    void updateExaminee(qint64 id, const ExamineeInput& input);
    // Deletes exactly these examinees in one statement (module data is not touched).
    void deleteExaminees(const QList<qint64>& ids);

    // --- Groups
    std::vector<ExamineeGroup> groups();               // by name, without regard to case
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
    // Inserts the clipboard's rows into the open database with new ID_USER values (one transaction) and reloads
    // the list; returns how many. The clipboard keeps its rows.
    int pasteExaminees();
    // Set by the first cut or copy of the run.
    bool clipboardFilled() const { return clipboardFilled_; }

    // --- Search (the remembered search is set on a match, cleared on a miss)
    // From the first row; returns the matching row or -1.
    int Search(const QString& field, const QString& text, bool wholeWord);
    // From the row after `currentRow` with the remembered search; -1 when none (the search stays remembered).
    int SearchNext(int currentRow);
    bool searchRemembered() const { return !SearchField.isEmpty(); }

    // The connection, for tests and benchmarks.
    Connection& connection() { return *db_; }

private:
    void migrate();
    void readSettings();
    int stampStoredResults();
    void writeRegistryPath();
    void ensureClipboard();

    std::unique_ptr<Connection> db_;
    std::unique_ptr<Connection> memory_;     // the clipboard database: table "sys"
    QStringList clipboardColumns_;           // its columns: those of USER from the third on
    QList<bool> clipboardIntegers_;          // which of them hold integers
    std::unique_ptr<ExamineeModel> userQuery_;
    std::vector<ModuleInfo> modules_;
    QString userQueryText_;
    QString orderClause_;
    bool clipboardFilled_ = false;
    bool destroyed_ = false;
};

} // namespace dovrel
