// The shell's data module: the shell database, the settings, the examinee list, the clipboard.
#include "DataMod.h"

#include "Clock.h"
#include "DataProtection.h"
#include "MakerAddresses.h"
#include "ProgramFolder.h"
#include "RuDate.h"
#include "Sorting.h"

#include <QFileInfo>
#include <QSettings>

namespace dovrel {

namespace {

const QString kDefaultSorting = QStringLiteral("fio");

// The channel on which workstations announce changes of examinees: the payload is the ID_DB of the examinee
// database changed, empty for changes in several.
const QString kExamineesChannel = QStringLiteral("dovrel_examinees");

QString settingsPath()
{
    return dataPath(QStringLiteral("Dovrel.ini"));
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The spelling of `name` among `columns`, compared without regard to case; empty when it is not there.
QString columnNamed(const QStringList& columns, const QString& name)
{
    for (const QString& c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

// FIO, AGE, SEX and GROUP as the first four columns of `row` hold them, decrypted with `dataKey` unless it is null
// (a clear database); an empty value stays empty and a missing age is 0.
ExamineeInput storedParticulars(Statement& row, qint64 id, const SecureKey& dataKey)
{
    auto text = [&](int i, const char* column) {
        const QString stored = columnText(row.getColumn(i));
        return dataKey.isNull() || stored.isEmpty() ? stored : decryptText(dataKey, shellPlace(column, id), stored);
    };
    const Column age = row.getColumn(1);
    return {text(0, "FIO"),
            age.isNull()       ? 0
            : dataKey.isNull() ? age.getInt()
                               : static_cast<int>(decryptNumber(dataKey, shellPlace("AGE", id), columnText(age))),
            text(2, "SEX"), text(3, "GROUP")};
}

} // namespace

DbFolderMissing::DbFolderMissing()
    : Error(QStringLiteral("Не могу открыть базу данных! Не существует папки DB!"))
{}

// --- Creation and destruction ----------------------------------------------------------------------------------

ExamineeChangedElsewhere::ExamineeChangedElsewhere(const std::optional<ExamineeInput>& current)
    : Error(current ? QStringLiteral("Данные испытуемого изменены на другом рабочем месте, ваши изменения не "
                                     "записаны. Сейчас в базе данных:\nФИО: %1\nВозраст: %2\nПол: %3\nГруппа: %4")
                          .arg(current->fio, QString::number(current->age), current->sex, current->group)
                    : QStringLiteral("Испытуемый удалён на другом рабочем месте, ваши изменения не записаны."))
    , current_(current)
{}

TDovrel_DataModule::TDovrel_DataModule(const QByteArray& serverPassword)
    : serverPassword_(serverPassword)
    , userQuery_(std::make_unique<ExamineeModel>())
{
    writeRegistryPath();
    prepareDataFolder(); // a folder it cannot make is reported as missing just below
    if (!QFileInfo(dbFolder()).isDir())
        throw DbFolderMissing();
    {
        const ServerPasswordLoan loan(serverPassword_);
        db_ = openShellDatabase(Connection::Mode::Create);
    }
    migrate();
    if (db_->onServer())
        db_->listen(kExamineesChannel);
    modules_ = readModules();
    AddModuleColumns();
    readSettings();

    // The grid shows a module's column when its field is a column of USER.
    const QStringList columns = userColumns();
    std::vector<ModuleInfo> shown;
    for (ModuleInfo m : modules_) {
        m.field = columnNamed(columns, m.field);
        if (!m.field.isEmpty())
            shown.push_back(m);
    }
    userQuery_->setModuleColumns(shown);
    RefreshData();
}

TDovrel_DataModule::~TDovrel_DataModule()
{
    try {
        DataModuleDestroy();
    } catch (...) {
        // Settings that cannot be written are lost; the program is ending anyway.
    }
}

void TDovrel_DataModule::DataModuleDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    QSettings ini(settingsPath(), QSettings::IniFormat);
    // Keys outside any group are QSettings' section "General".
    ini.setValue(QStringLiteral("LastSorting"), SortFields.join(QLatin1Char(',')));
    ini.setValue(QStringLiteral("BestFit"), BestFit);
    ini.sync();
    memory_.reset();
    clipboardKeys_ = KeyRing();
    proved_ = {};
    databaseKey_ = SecureKey();
    db_.reset();
}

void TDovrel_DataModule::writeRegistryPath()
{
    // Nothing reads the value back; where it cannot be written (no rights) start-up goes on silently.
    QSettings registry(QSettings::SystemScope, QStringLiteral("Veltara"), QStringLiteral("Dovrel"));
    if (!registry.isWritable())
        return;
    registry.setValue(QStringLiteral("Path"), programFolder());
    registry.sync();
}

void TDovrel_DataModule::migrate()
{
    migrateShellDatabase(*db_);
}

void migrateShellDatabase(Connection& db)
{
    migrateSchema(db, TDovrel_DataModule::kSchemaVersion, [&db](int from) {
        if (from < 1) {
            // Version 1: the three shell tables, created empty where an installation did not supply them.
            // Keys numbered by the database, so two workstations adding at once never take the same number.
            const QString key = db.autoIncrementKey();
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"DB\" (ID_DB %1, NAME TEXT, PASSWORD TEXT)").arg(key));
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"USER\" (ID_USER %1, "
                                   "ID_DBUSER INTEGER, FIO TEXT, AGE INTEGER, SEX TEXT, \"GROUP\" TEXT)")
                        .arg(key));
            db.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS \"GROUP\" (ID_GROUP %1, NAME TEXT NOT NULL, \"DESC\" TEXT)")
                    .arg(key));
            // The list always selects one database's examinees.
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS USER_ID_DBUSER ON \"USER\" (ID_DBUSER)"));
        }
        if (from < 2) {
            // Version 2: protected databases (their key record and the mark of a conversion under way) and the
            // examinees' wrapped data keys. Appended where the columns end: the module date columns keep their
            // places in files made before.
            const QStringList dbColumns = db.columns(QStringLiteral("DB"));
            if (!dbColumns.contains(QStringLiteral("KEYRECORD"), Qt::CaseInsensitive))
                db.exec(QStringLiteral("ALTER TABLE \"DB\" ADD COLUMN KEYRECORD TEXT"));
            if (!dbColumns.contains(QStringLiteral("CONVERSION"), Qt::CaseInsensitive))
                db.exec(QStringLiteral("ALTER TABLE \"DB\" ADD COLUMN CONVERSION TEXT"));
            if (!db.columns(QStringLiteral("USER")).contains(QStringLiteral("DATA_KEY"), Qt::CaseInsensitive))
                db.exec(QStringLiteral("ALTER TABLE \"USER\" ADD COLUMN DATA_KEY TEXT"));
            // A protected age is ciphertext: a server's integer column would refuse it, a file's takes any value.
            // A clear age stays a number there, in text (ordered as a number, see RefreshData).
            if (db.onServer())
                db.exec(QStringLiteral("ALTER TABLE \"USER\" ALTER COLUMN AGE TYPE TEXT USING AGE::text"));
        }
    });
}

void TDovrel_DataModule::readSettings()
{
    QSettings ini(settingsPath(), QSettings::IniFormat);
    // An unquoted LastSorting=FIO,AGE DESC reads as a string list (toString() would be empty); a quoted one,
    // as written at exit, as one text.
    const QVariant sorting = ini.value(QStringLiteral("LastSorting"));
    const QStringList pieces = sorting.typeId() == QMetaType::QStringList ? sorting.toStringList()
                                                                          : sorting.toString().split(QLatin1Char(','));
    const QStringList columns = userColumns();
    SortFields.clear();
    for (const QString& piece : pieces)
        if (parseSortEntry(piece, columns))
            SortFields << piece.trimmed();
    if (SortFields.isEmpty())
        SortFields << kDefaultSorting;

    BestFit = ini.value(QStringLiteral("BestFit"), true).toBool();
    WebSite = webSiteSetting(ini.value(QStringLiteral("WebSite")).toString());
    SupportMail = supportMailSetting(ini.value(QStringLiteral("SupportMail")).toString());
}

const ModuleInfo* TDovrel_DataModule::module(const QString& name) const
{
    for (const ModuleInfo& m : modules_)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

QStringList TDovrel_DataModule::userColumns()
{
    return db_->columns(QStringLiteral("USER"));
}

void TDovrel_DataModule::AddModuleColumns()
{
    QStringList columns = userColumns();
    for (const ModuleInfo& m : modules_) {
        if (!columnNamed(columns, m.name).isEmpty())
            continue;
        db_->exec(QStringLiteral("ALTER TABLE \"USER\" ADD COLUMN %1 DATE").arg(quoteIdentifier(m.name)));
        columns << m.name;
    }
}

// --- The examinee list -----------------------------------------------------------------------------------------

void TDovrel_DataModule::RefreshData()
{
    QStringList select{QStringLiteral("ID_USER"), QStringLiteral("ID_DBUSER"), QStringLiteral("FIO"),
                       QStringLiteral("AGE"),     QStringLiteral("SEX"),       QStringLiteral("\"GROUP\"")};
    for (const QString& field : userQuery_->dateFields())
        select << quoteIdentifier(field);

    // Texts in Russian order without regard to case; numbers and dates as they are (a collation means nothing for
    // them on a file and is an error on a server). A server keeps the age in text, for the ciphertext of protected
    // databases: a clear one is ordered as the number it holds.
    QStringList columns;
    QStringList texts;
    for (const TableColumn& c : db_->tableColumns(QStringLiteral("USER"))) {
        columns << c.name;
        if (c.type.contains(QStringLiteral("TEXT"), Qt::CaseInsensitive) ||
            c.type.contains(QStringLiteral("CHAR"), Qt::CaseInsensitive))
            texts << c.name;
    }
    QStringList order;
    for (const SortEntry& e : validSortEntries(SortFields, columns)) {
        const QString column = quoteIdentifier(e.column);
        const bool age = e.column.compare(QStringLiteral("AGE"), Qt::CaseInsensitive) == 0;
        order << (age && db_->onServer()     ? QStringLiteral("CAST(%1 AS bigint)").arg(column)
                  : texts.contains(e.column) ? db_->noCase(column)
                                             : column) +
                     (e.descending ? QStringLiteral(" DESC") : QString()) +
                     // An empty value first, as on a file (a server puts NULL last by default).
                     (db_->onServer() ? (e.descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"))
                                      : QString());
    }
    orderClause_ = order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    // Encrypted values cannot be ordered by a statement: a protected database's rows come with their wrapped keys
    // in the order of ID_USER and are sorted once decrypted.
    if (!databaseKey_.isNull()) {
        select << QStringLiteral("DATA_KEY");
        orderClause_.clear();
    }
    userQueryText_ = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM \"USER\" WHERE ID_DBUSER = ?") +
                     (databaseKey_.isNull() ? orderClause_ : QStringLiteral(" ORDER BY ID_USER"));
}

void TDovrel_DataModule::ReopenUserQuery()
{
    RefreshData();
    auto q = db_->prepare(userQueryText_);
    q.bind(1, CurrentDbId);
    if (databaseKey_.isNull()) {
        userQuery_->load(q);
        return;
    }
    userQuery_->load(q, &databaseKey_);
    userQuery_->sortRows(validSortEntries(SortFields, userColumns()));
}

// --- Examinees -------------------------------------------------------------------------------------------------

qint64 TDovrel_DataModule::addExaminee(const ExamineeInput& input)
{
    // The inserted row's own number, not the table's highest: another program may insert meanwhile.
    if (databaseKey_.isNull()) {
        auto q = db_->prepare(QStringLiteral("INSERT INTO \"USER\" (ID_DBUSER, FIO, AGE, SEX, \"GROUP\") "
                                             "VALUES (?, ?, ?, ?, ?) RETURNING ID_USER"));
        q.bind(1, CurrentDbId);
        q.bind(2, utf8(input.fio));
        q.bind(3, input.age);
        q.bind(4, utf8(input.sex));
        q.bind(5, utf8(input.group));
        const qint64 id = q.execReturning();
        announce(CurrentDbId);
        return id;
    }
    // The values are encrypted for the row's ID_USER, so the row is made first, empty, in the same transaction.
    WriteTransaction t(*db_);
    auto q = db_->prepare(QStringLiteral("INSERT INTO \"USER\" (ID_DBUSER) VALUES (?) RETURNING ID_USER"));
    q.bind(1, CurrentDbId);
    const qint64 id = q.execReturning();
    const SecureKey dataKey = SecureKey::random();
    writeExamineeValues(id, input, &dataKey, wrapExamineeKey(databaseKey_, id, dataKey));
    announce(CurrentDbId);
    t.commit();
    return id;
}

void TDovrel_DataModule::updateExaminee(qint64 id, const ExamineeInput& input,
                                        const std::optional<ExamineeInput>& before)
{
    // Read, compared and written in one transaction, the row locked on a server: a change another workstation made
    // meanwhile is refused with what the row holds now instead of being overwritten. A protected row is compared
    // decrypted, since each writing encrypts anew.
    WriteTransaction t(*db_);
    auto q = db_->prepare(QStringLiteral("SELECT FIO, AGE, SEX, \"GROUP\", DATA_KEY FROM \"USER\" WHERE ID_USER = ?") +
                          (db_->onServer() ? QStringLiteral(" FOR UPDATE") : QString()));
    q.bind(1, static_cast<int64_t>(id));
    if (!q.executeStep()) {
        if (before)
            throw ExamineeChangedElsewhere(std::nullopt);
        return;
    }
    const QString wrapped = columnText(q.getColumn(4));
    const SecureKey dataKey = databaseKey_.isNull() ? SecureKey() : unwrapExamineeKey(databaseKey_, id, wrapped);
    if (before) {
        const ExamineeInput current = storedParticulars(q, id, dataKey);
        if (current.fio != before->fio || current.age != before->age || current.sex != before->sex ||
            current.group != before->group)
            throw ExamineeChangedElsewhere(current);
    }
    q.reset();
    writeExamineeValues(id, input, dataKey.isNull() ? nullptr : &dataKey, wrapped);
    announce(CurrentDbId);
    t.commit();
}

void TDovrel_DataModule::announce(qint64 dbId)
{
    if (db_->onServer())
        db_->notify(kExamineesChannel, dbId ? QString::number(dbId) : QString());
}

bool TDovrel_DataModule::takeOthersChanges()
{
    bool changed = false;
    for (const QString& payload : db_->takeNotifications())
        changed = changed || payload.isEmpty() || payload.toLongLong() == CurrentDbId;
    return changed;
}

void TDovrel_DataModule::deleteExaminees(const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return;
    // One statement with one parameter per examinee; a selection beyond the engine's parameter limit is split,
    // inside one transaction, so the deletion stays all or nothing.
    const qsizetype limit = db_->maxParameters();
    WriteTransaction t(*db_);
    for (qsizetype from = 0; from < ids.size(); from += limit) {
        const qsizetype n = std::min(limit, ids.size() - from);
        auto q = db_->prepare(QStringLiteral("DELETE FROM \"USER\" WHERE ID_USER IN (%1)").arg(placeholders(n)));
        for (qsizetype i = 0; i < n; ++i)
            q.bind(static_cast<int>(i + 1), static_cast<int64_t>(ids[from + i]));
        q.exec();
    }
    announce(CurrentDbId);
    t.commit();
}

// --- Groups ----------------------------------------------------------------------------------------------------

std::vector<ExamineeGroup> TDovrel_DataModule::groups()
{
    std::vector<ExamineeGroup> out;
    auto q = db_->prepare(QStringLiteral("SELECT ID_GROUP, NAME FROM \"GROUP\" ORDER BY %1, ID_GROUP")
                              .arg(db_->noCase(QStringLiteral("NAME"))));
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt(), columnText(q.getColumn(1))});
    return out;
}

QStringList TDovrel_DataModule::groupNames()
{
    QStringList out;
    for (const ExamineeGroup& g : groups())
        out << g.name;
    return out;
}

namespace {
void requireGroupName(const QString& name)
{
    if (name.isEmpty())
        throw Error(QStringLiteral("Название группы должно быть заполнено."));
}
} // namespace

int TDovrel_DataModule::addGroup(const QString& name)
{
    requireGroupName(name);
    auto q = db_->prepare(QStringLiteral("INSERT INTO \"GROUP\" (NAME) VALUES (?) RETURNING ID_GROUP"));
    q.bind(1, utf8(name));
    return static_cast<int>(q.execReturning());
}

void TDovrel_DataModule::renameGroup(int id, const QString& name)
{
    requireGroupName(name);
    auto q = db_->prepare(QStringLiteral("UPDATE \"GROUP\" SET NAME = ? WHERE ID_GROUP = ?"));
    q.bind(1, utf8(name));
    q.bind(2, id);
    q.exec();
}

void TDovrel_DataModule::deleteGroup(int id)
{
    auto q = db_->prepare(QStringLiteral("DELETE FROM \"GROUP\" WHERE ID_GROUP = ?"));
    q.bind(1, id);
    q.exec();
}

// --- Running modules -------------------------------------------------------------------------------------------

TDovrel_DataModule::TestOutcome TDovrel_DataModule::ShowTestSoftware(const QString& moduleName, qint64 id,
                                                                     const ModuleRunner::Hooks& hooks,
                                                                     const std::function<bool()>& retryStamp)
{
    const ModuleInfo* m = module(moduleName);
    const int row = userQuery_->rowOfId(id);
    if (!m || row < 0)
        return TestOutcome::NotRun;
    const QString column = columnNamed(userColumns(), m->name);
    if (column.isEmpty())
        return TestOutcome::NotRun;

    // The module's own date column (the section name), read from the row itself: the grid may show another field.
    auto q = db_->prepare(QStringLiteral("SELECT %1 FROM \"USER\" WHERE ID_USER = ?").arg(quoteIdentifier(column)));
    q.bind(1, static_cast<int64_t>(id));
    const QDate tested = q.executeStep() ? fromIsoDate(columnText(q.getColumn(0))) : QDate();
    q.reset();

    const ExamineeParams params(userQuery_->examinee(row), tested);
    // The examinee's data key, lent for the call: the module reads and stores its results with it.
    const SecureKey examinee = databaseKey_.isNull() ? SecureKey() : examineeKey(id);
    const auto result = [&] {
        const ServerPasswordLoan serverLoan(serverPassword_);
        std::optional<KeyLoan> keyLoan;
        if (!examinee.isNull())
            keyLoan.emplace(ExamineeKeyProperty, examinee);
        return ModuleRunner::showWind(m->library, params.params(), hooks);
    }();
    if (result.outcome != ModuleRunner::Outcome::Called)
        return TestOutcome::NotRun;
    if (result.value != 1)
        return TestOutcome::NoResult;
    for (;;) {
        try {
            stampTestDate(column, id);
            break;
        } catch (const DbLocked&) {
            // The result is in the module's database already; only the date waits for the lock to go.
            if (!retryStamp || !retryStamp())
                return TestOutcome::DateNotStamped;
        }
    }
    ReopenUserQuery();
    return TestOutcome::ResultStored;
}

ModuleRunner::Outcome TDovrel_DataModule::ExpExcel(const QString& moduleName)
{
    const ModuleInfo* m = module(moduleName);
    if (!m)
        return ModuleRunner::Outcome::NotLoaded;
    const auto db = database(CurrentDbId);
    const ServerPasswordLoan serverLoan(serverPassword_);
    std::optional<KeyLoan> loan;
    if (!databaseKey_.isNull())
        loan.emplace(DatabaseKeyProperty, databaseKey_);
    return ModuleRunner::exportToExcel(m->library, CurrentDbId, db ? db->name : QString()).outcome;
}

void TDovrel_DataModule::stampTestDate(const QString& moduleColumn, qint64 id)
{
    // A lock that keeps this connection from reading as well as from writing is the same lock to the caller.
    lockAware([&] {
        const QString column = columnNamed(userColumns(), moduleColumn);
        if (column.isEmpty())
            throw DbError(QStringLiteral("В таблице тестируемых нет столбца %1.").arg(moduleColumn));
        WriteTransaction t(*db_);
        auto q =
            db_->prepare(QStringLiteral("UPDATE \"USER\" SET %1 = ? WHERE ID_USER = ?").arg(quoteIdentifier(column)));
        q.bind(1, utf8(isoDate(today())));
        q.bind(2, static_cast<int64_t>(id));
        q.exec();
        announce(CurrentDbId);
        t.commit();
    });
}

int TDovrel_DataModule::StampStoredResults()
{
    return lockAware([&] { return stampStoredResults(); });
}

int TDovrel_DataModule::stampStoredResults()
{
    // Which examinees get which date; asked before anything is written, so the write is one short transaction.
    struct Stamp {
        QString column;
        std::vector<int32_t> ids;
    };
    std::vector<Stamp> stamps;
    const QStringList columns = userColumns();
    for (const ModuleInfo& m : modules_) {
        const QString column = columnNamed(columns, m.name);
        if (column.isEmpty())
            continue;
        std::vector<int32_t> undated;
        {
            auto q = db_->prepare(QStringLiteral("SELECT ID_USER FROM \"USER\" WHERE %1 IS NULL ORDER BY ID_USER")
                                      .arg(quoteIdentifier(column)));
            while (q.executeStep())
                undated.push_back(q.getColumn(0).getInt());
        }
        if (undated.empty())
            continue;
        std::vector<uint8_t> stored;
        {
            const ServerPasswordLoan loan(serverPassword_);
            ModuleRunner::storedResults(m.library, undated, stored);
        }
        Stamp stamp{column, {}};
        for (size_t i = 0; i < stored.size(); ++i)
            if (stored[i] == 1)
                stamp.ids.push_back(undated[i]);
        if (!stamp.ids.empty())
            stamps.push_back(std::move(stamp));
    }
    if (stamps.empty())
        return 0;

    int stamped = 0;
    const std::string date = utf8(isoDate(today()));
    WriteTransaction t(*db_);
    for (const Stamp& s : stamps) {
        // A date already there is never replaced.
        auto q = db_->prepare(QStringLiteral("UPDATE \"USER\" SET %1 = ? WHERE ID_USER = ? AND %1 IS NULL")
                                  .arg(quoteIdentifier(s.column)));
        for (int32_t id : s.ids) {
            q.bind(1, date);
            q.bind(2, id);
            stamped += q.exec();
            q.reset();
        }
    }
    announce(0);
    t.commit();
    return stamped;
}

// --- Transfer --------------------------------------------------------------------------------------------------

void TDovrel_DataModule::ensureClipboard()
{
    if (memory_) {
        memory_->exec(QStringLiteral("DELETE FROM sys"));
        return;
    }
    // The columns of USER from the third on (FIO, AGE, SEX, GROUP, the module dates), with their declared types,
    // taken once per run; not the data key, which belongs to the examinee's database.
    QStringList definitions;
    clipboardColumns_.clear();
    clipboardIntegers_.clear();
    const std::vector<TableColumn> columns = db_->tableColumns(QStringLiteral("USER"));
    for (size_t i = 2; i < columns.size(); ++i) {
        const auto& [name, type] = columns[i];
        if (name.compare(QStringLiteral("DATA_KEY"), Qt::CaseInsensitive) == 0)
            continue;
        clipboardColumns_ << name;
        clipboardIntegers_ << type.contains(QStringLiteral("INT"), Qt::CaseInsensitive);
        definitions << quoteIdentifier(name) + QLatin1Char(' ') + (type.isEmpty() ? QStringLiteral("TEXT") : type);
    }
    auto memory = Connection::inMemory();
    memory->exec(QStringLiteral("CREATE TABLE sys (%1)").arg(definitions.join(QStringLiteral(", "))));
    memory_ = std::move(memory);
}

namespace {
QString quotedList(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << quoteIdentifier(n);
    return out.join(QStringLiteral(", "));
}

// The particulars a protected database stores encrypted, by column name ("" for other columns).
const char* protectedColumn(const QString& name)
{
    for (const char* c : {"FIO", "AGE", "SEX", "GROUP"})
        if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return c;
    return "";
}
} // namespace

void TDovrel_DataModule::copyExaminees(const QList<qint64>& ids)
{
    ensureClipboard();
    clipboardIds_.clear();
    clipboardCut_ = false;
    // The clipboard holds clear values, in memory only; the data keys of a protected database's examinees go with
    // them (guarded), so a cut examinee pasted elsewhere keeps its key and its module results.
    const bool fromProtected = !databaseKey_.isNull();
    clipboardKeys_ = fromProtected ? KeyRing(static_cast<size_t>(ids.size())) : KeyRing();
    const QString columns = quotedList(clipboardColumns_);
    auto read = db_->prepare(QStringLiteral("SELECT %1, DATA_KEY FROM \"USER\" WHERE ID_USER = ?").arg(columns));
    auto write = memory_->prepare(
        QStringLiteral("INSERT INTO sys (%1) VALUES (%2)").arg(columns, placeholders(clipboardColumns_.size())));
    const int keyColumn = static_cast<int>(clipboardColumns_.size());
    SecureKey dataKey;
    WriteTransaction t(*memory_);
    for (qint64 id : ids) {
        read.bind(1, static_cast<int64_t>(id));
        if (read.executeStep()) {
            if (fromProtected) {
                unwrapExamineeKey(databaseKey_, id, columnText(read.getColumn(keyColumn)), dataKey);
                clipboardKeys_.add(id, dataKey);
            }
            for (int i = 0; i < clipboardColumns_.size(); ++i) {
                const Column value = read.getColumn(i);
                const char* column = protectedColumn(clipboardColumns_[i]);
                if (!fromProtected || !*column || value.isNull() || columnText(value).isEmpty())
                    write.bind(i + 1, value);
                else if (qstrcmp(column, "AGE") == 0)
                    write.bind(i + 1, static_cast<long long>(
                                          decryptNumber(dataKey, shellPlace(column, id), columnText(value))));
                else
                    bindText(write, i + 1, decryptText(dataKey, shellPlace(column, id), columnText(value)));
            }
            write.exec();
            write.reset();
            clipboardIds_.push_back(id);
        }
        read.reset();
    }
    t.commit();
    clipboardFilled_ = true;
}

void TDovrel_DataModule::cutExaminees(const QList<qint64>& ids)
{
    copyExaminees(ids);
    deleteExaminees(ids);
    clipboardCut_ = true;
    ReopenUserQuery();
}

int TDovrel_DataModule::pasteExaminees()
{
    if (!memory_ || !clipboardFilled_)
        return 0;
    // The first paste after a cut moves the examinees: their ID_USER, and so their module results, stay theirs.
    const bool move = clipboardCut_;
    const bool fromProtected = clipboardKeys_.size() > 0;
    const SecureKey* target = databaseKey_.isNull() ? nullptr : &databaseKey_;
    if (move && fromProtected && !target) {
        // Into a clear database: the results are decrypted first, while their keys are at hand. Broken off here,
        // the examinees are as after a cut without a paste.
        convertResults(clipboardKeys_, false);
    }
    const bool encryptResults = move && !fromProtected && target;
    KeyRing newKeys(encryptResults ? clipboardIds_.size() : 0);

    const QString columns = quotedList(clipboardColumns_);
    auto read = memory_->prepare(QStringLiteral("SELECT %1 FROM sys ORDER BY rowid").arg(columns));
    // Into a protected database the particulars are written only encrypted, once the row's ID_USER is known.
    QStringList written;
    for (const QString& c : clipboardColumns_)
        if (!target || !*protectedColumn(c))
            written << c;
    const QString head = move ? QStringLiteral("ID_USER, ID_DBUSER") : QStringLiteral("ID_DBUSER");
    QStringList values(written.size() + (move ? 2 : 1), QStringLiteral("?"));
    auto insert = db_->prepare(QStringLiteral("INSERT INTO \"USER\" (%1%2%3) VALUES (%4) RETURNING ID_USER")
                                   .arg(head, written.isEmpty() ? QString() : QStringLiteral(", "), quotedList(written),
                                        values.join(QStringLiteral(", "))));
    auto encrypt = db_->prepare(
        QStringLiteral("UPDATE \"USER\" SET FIO = ?, AGE = ?, SEX = ?, \"GROUP\" = ?, DATA_KEY = ? WHERE ID_USER = ?"));
    int pasted = 0;
    try {
        WriteTransaction t(*db_);
        if (encryptResults) {
            // The results follow after the commit; broken off, the next opening finishes them.
            auto mark = db_->prepare(QStringLiteral("UPDATE \"DB\" SET CONVERSION = 'protect' WHERE ID_DB = ?"));
            mark.bind(1, CurrentDbId);
            mark.exec();
        }
        SecureKey dataKey;
        size_t row = 0;
        while (read.executeStep()) {
            int index = 1;
            if (move)
                insert.bind(index++, static_cast<int64_t>(clipboardIds_[row]));
            insert.bind(index++, CurrentDbId);
            QString particulars[4];
            std::optional<qint64> age;
            for (int i = 0; i < clipboardColumns_.size(); ++i) {
                const Column value = read.getColumn(i);
                const bool empty = value.isNull() || (!clipboardIntegers_[i] && value.getString().empty());
                if (const char* c = protectedColumn(clipboardColumns_[i]); target && *c) {
                    if (!empty && qstrcmp(c, "AGE") == 0)
                        age = value.getInt64();
                    else if (!empty)
                        particulars[qstrcmp(c, "FIO") == 0 ? 0 : qstrcmp(c, "SEX") == 0 ? 2 : 3] = columnText(value);
                    continue;
                }
                // An empty text (an examinee without a group, say) comes back as null; numbers and dates as they were.
                if (empty && !clipboardIntegers_[i])
                    insert.bind(index++);
                else
                    insert.bind(index++, value);
            }
            const qint64 id = insert.execReturning();
            insert.reset();
            if (target) {
                if (move && fromProtected)
                    clipboardKeys_.keyAt(row, dataKey);
                else
                    dataKey.randomize();
                if (encryptResults)
                    newKeys.add(id, dataKey);
                auto bindSealed = [&](int at, const char* column, const QString& v) {
                    if (v.isEmpty())
                        encrypt.bind(at);
                    else
                        bindText(encrypt, at, encryptText(dataKey, shellPlace(column, id), v));
                };
                bindSealed(1, "FIO", particulars[0]);
                if (age)
                    bindText(encrypt, 2, encryptNumber(dataKey, shellPlace("AGE", id), *age));
                else
                    encrypt.bind(2);
                bindSealed(3, "SEX", particulars[2]);
                bindSealed(4, "GROUP", particulars[3]);
                bindText(encrypt, 5, wrapExamineeKey(*target, id, dataKey));
                encrypt.bind(6, static_cast<int64_t>(id));
                encrypt.exec();
                encrypt.reset();
            }
            ++pasted;
            ++row;
        }
        announce(CurrentDbId);
        t.commit();
        if (move) {
            // Pasted again, the rows are copies; the moved examinees' keys are not needed any more.
            clipboardCut_ = false;
            clipboardKeys_ = KeyRing();
        }
        if (encryptResults) {
            convertResults(newKeys, true);
            setConversionMark(CurrentDbId, nullptr);
        }
    } catch (...) {
        ReopenUserQuery();
        throw;
    }
    ReopenUserQuery();
    return pasted;
}

// --- Search ----------------------------------------------------------------------------------------------------

namespace {
bool isSearchField(const QString& field)
{
    return field == QStringLiteral("FIO") || field == QStringLiteral("AGE") || field == QStringLiteral("GROUP");
}
} // namespace

int TDovrel_DataModule::Search(const QString& field, const QString& text, bool wholeWord)
{
    SearchField.clear();
    SearchText.clear();
    if (!isSearchField(field))
        return -1;
    const int row = findExamineeRow(*userQuery_, field, text, wholeWord, 0);
    if (row >= 0) {
        SearchField = field;
        SearchText = text;
        SearchWholeWord = wholeWord;
    }
    return row;
}

int TDovrel_DataModule::SearchNext(int currentRow)
{
    if (!searchRemembered())
        return -1;
    return findExamineeRow(*userQuery_, SearchField, SearchText, SearchWholeWord, currentRow + 1);
}

} // namespace dovrel
