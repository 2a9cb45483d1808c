// Protected examinee databases: the key record, the examinees' data keys, their encrypted particulars, and the
// conversions when a password is set or removed (see DataMod.h).
#include "DataMod.h"

#include "DataProtection.h"
#include "Passwords.h"

#include <QFileInfo>

#include <optional>

namespace dovrel {

namespace {

// A 16-character text is tried as a password, and a 17-character one as a recovery code
// (checkPassword).
constexpr qsizetype kMaxPasswordLength = 16;

// An examinee's particulars as stored: texts, the age as stored (null when none).
struct StoredParticulars {
    qint64 id = 0;
    // dataKey is DATA_KEY as read: the examinee's wrapped data key in a protected row;
    // unprotectDatabase unwraps it with the database key.
    QString fio, sex, group, dataKey;
    std::optional<qint64> age; // the stored age of a clear row (a number, in text on a server)
    QString ageText;           // the stored age of a protected row (encrypted)
};

// Each examinee of one database, by ID_USER; protectDatabase and unprotectDatabase call it inside
// their write transaction, so the rows they rewrite are the rows read.
std::vector<StoredParticulars> readParticulars(Connection& db, int databaseId)
{
    std::vector<StoredParticulars> out;
    auto q = db.prepare(QStringLiteral("SELECT ID_USER, FIO, AGE, SEX, \"GROUP\", DATA_KEY FROM \"USER\" "
                                       "WHERE ID_DBUSER = ? ORDER BY ID_USER"));
    q.bind(1, databaseId);
    while (q.executeStep()) {
        StoredParticulars p;
        p.id = q.getColumn(0).getInt64();
        p.fio = columnText(q.getColumn(1));
        // Which of the two it is follows from the database's key record, as for every protected value.
        const Column age = q.getColumn(2);
        // A null AGE leaves both age and ageText unset, so both conversions write null back rather
        // than an encrypted or decrypted zero.
        if (!age.isNull()) {
            p.age = age.getInt64();
            p.ageText = columnText(age);
        }
        p.sex = columnText(q.getColumn(3));
        p.group = columnText(q.getColumn(4));
        p.dataKey = columnText(q.getColumn(5));
        out.push_back(std::move(p));
    }
    return out;
}

// A text to store: encrypted at its place when not empty.
QString sealed(const SecureKey& key, const char* column, qint64 id, const QString& value)
{
    // An empty text stays empty; any other is encrypted at the place made of its column and the
    // examinee's id, the place opened must be given to decrypt it.
    return value.isEmpty() ? value : encryptText(key, shellPlace(column, id), value);
}

QString opened(const SecureKey& key, const char* column, qint64 id, const QString& stored)
{
    return stored.isEmpty() ? stored : decryptText(key, shellPlace(column, id), stored);
}

// An empty text is bound as null, so empty particulars stay null across both conversions.
void bindOptionalText(Statement& q, int index, const QString& value)
{
    if (value.isEmpty())
        q.bind(index);
    else
        bindText(q, index, value);
}

} // namespace

// --- Keys ------------------------------------------------------------------------------------------------------

bool TDovrel_DataModule::databaseProtected(int id)
{
    // A non-empty KEYRECORD is what marks a protected database; an unknown id gives false.
    auto q = db_->prepare(QStringLiteral("SELECT KEYRECORD FROM \"DB\" WHERE ID_DB = ?"));
    q.bind(1, id);
    return q.executeStep() && !columnText(q.getColumn(0)).isEmpty();
}

bool TDovrel_DataModule::checkPassword(int id, const QString& typed)
{
    // Cleared first, so a failed attempt leaves no key from an earlier proof for takeKey to hand
    // over.
    proved_ = {};
    QString hash, record;
    {
        auto q = db_->prepare(QStringLiteral("SELECT PASSWORD, KEYRECORD FROM \"DB\" WHERE ID_DB = ?"));
        q.bind(1, id);
        if (!q.executeStep())
            return false;
        hash = columnText(q.getColumn(0));
        record = columnText(q.getColumn(1));
    }
    // Without a key record the stored hash alone decides, an empty hash matched only by empty
    // text.
    if (record.isEmpty()) {
        if (!verifyPassword(hash, typed))
            return false;
        // A password from before encryption at rest: its data is protected now, with the password just proved.
        if (!hash.isEmpty())
            proved_ = {id, protectDatabase(id, typed, nullptr)};
        return true;
    }
    // A protected database is never opened by empty text; this is checked before the key record is
    // parsed.
    if (typed.isEmpty())
        return false;
    const KeyRecord keys = KeyRecord::parse(record, id);
    // A password has at most 16 characters; anything longer is taken for a recovery code (a mistyped one throws
    // RecoveryCodeMistyped, which tells the user so).
    std::optional<SecureKey> key =
        typed.size() > kMaxPasswordLength ? keys.openWithRecoveryCode(typed) : keys.open(typed);
    // A wrong password or recovery code gives no key, and proved_ stays empty.
    if (!key)
        return false;
    // The key waits here until openDatabase takes it through takeKey.
    proved_ = {id, std::move(*key)};
    return true;
}

SecureKey TDovrel_DataModule::takeKey(int id)
{
    // A key proved for this id is handed over once (the id is reset); otherwise reopening the
    // current database moves its own key out; otherwise the key is null.
    if (proved_.id == id && !proved_.key.isNull()) {
        proved_.id = 0;
        return std::move(proved_.key);
    }
    if (id == CurrentDbId && !databaseKey_.isNull())
        return std::move(databaseKey_);
    return {};
}

void TDovrel_DataModule::openDatabase(int id)
{
    SecureKey key = takeKey(id);
    // A protected database with no key is refused before CurrentDbId changes, so the open database
    // stays as it was.
    if (key.isNull() && databaseProtected(id))
        throw Error(QStringLiteral("Неправильный пароль к базе данных!"));
    CurrentDbId = id;
    databaseKey_ = std::move(key);
    // Runs after the key is in place, since an interrupted conversion can be finished only with
    // databaseKey_.
    finishConversion(id);
}

SecureKey TDovrel_DataModule::examineeKey(qint64 id)
{
    auto q = db_->prepare(QStringLiteral("SELECT DATA_KEY FROM \"USER\" WHERE ID_USER = ?"));
    q.bind(1, static_cast<int64_t>(id));
    // An unknown id gives an empty wrapped text to unwrapExamineeKey.
    const QString wrapped = q.executeStep() ? columnText(q.getColumn(0)) : QString();
    q.reset();
    return unwrapExamineeKey(databaseKey_, id, wrapped);
}

KeyRing TDovrel_DataModule::examineeKeys(int id, const SecureKey& databaseKey)
{
    std::vector<std::pair<qint64, QString>> wrapped;
    {
        // The wrapped keys are all read, and the query closed at the block's end, before any is
        // unwrapped.
        auto q =
            db_->prepare(QStringLiteral("SELECT ID_USER, DATA_KEY FROM \"USER\" WHERE ID_DBUSER = ? ORDER BY ID_USER"));
        q.bind(1, id);
        while (q.executeStep())
            wrapped.emplace_back(q.getColumn(0).getInt64(), columnText(q.getColumn(1)));
    }
    KeyRing ring(wrapped.size());
    // One key object is reused for each examinee, unwrapped into and then handed to ring.add.
    SecureKey key;
    for (const auto& [userId, text] : wrapped) {
        unwrapExamineeKey(databaseKey, userId, text, key);
        ring.add(userId, key);
    }
    return ring;
}

// --- Values ----------------------------------------------------------------------------------------------------

void TDovrel_DataModule::writeExamineeValues(qint64 id, const ExamineeInput& input, const SecureKey* dataKey,
                                             const QString& wrappedKey)
{
    // Without a data key the particulars go in clear and DATA_KEY is not touched.
    if (!dataKey) {
        auto q = db_->prepare(
            QStringLiteral("UPDATE \"USER\" SET FIO = ?, AGE = ?, SEX = ?, \"GROUP\" = ? WHERE ID_USER = ?"));
        bindText(q, 1, input.fio);
        q.bind(2, input.age);
        bindText(q, 3, input.sex);
        bindText(q, 4, input.group);
        q.bind(5, static_cast<int64_t>(id));
        q.exec();
        return;
    }
    // With a data key each text is sealed, the age encrypted as a number at its place, and the
    // wrapped key written in the same statement.
    auto q = db_->prepare(
        QStringLiteral("UPDATE \"USER\" SET FIO = ?, AGE = ?, SEX = ?, \"GROUP\" = ?, DATA_KEY = ? WHERE ID_USER = ?"));
    bindText(q, 1, sealed(*dataKey, "FIO", id, input.fio));
    bindText(q, 2, encryptNumber(*dataKey, shellPlace("AGE", id), input.age));
    bindText(q, 3, sealed(*dataKey, "SEX", id, input.sex));
    bindText(q, 4, sealed(*dataKey, "GROUP", id, input.group));
    bindText(q, 5, wrappedKey);
    q.bind(6, static_cast<int64_t>(id));
    q.exec();
}

// --- Conversions -----------------------------------------------------------------------------------------------

void TDovrel_DataModule::setConversionMark(int id, const char* mark)
{
    // The mark is written in its own transaction; protectDatabase and finishConversion pass
    // nullptr once the modules have converted.
    WriteTransaction t(*db_);
    auto q = db_->prepare(QStringLiteral("UPDATE \"DB\" SET CONVERSION = ? WHERE ID_DB = ?"));
    q.bind(1, mark);
    q.bind(2, id);
    q.exec();
    t.commit();
}

void TDovrel_DataModule::convertResults(const KeyRing& keys, bool protect)
{
    // No examinees: no module is loaded.
    if (keys.size() == 0)
        return;
    // The examinees' keys and the server password are lent only while the modules run; the loans
    // end on return or on a throw.
    const KeyRingLoan loan(ExamineeKeysProperty, keys);
    const ServerPasswordLoan serverLoan(serverPassword_);
    // The first module that fails throws, the rest are not called, and the mark stays for
    // finishConversion at the next opening.
    for (const ModuleInfo& m : modules_) {
        const auto result = ModuleRunner::protectResults(m.library, protect);
        // A module without the export keeps nothing to convert; one that cannot be loaded now is tried again at
        // the next opening, since the mark stays.
        if (result.outcome == ModuleRunner::Outcome::NotLoaded && !m.library.isEmpty() &&
            QFileInfo::exists(ModuleRunner::resolveLibrary(m.library)))
            throw Error(
                QStringLiteral("Не удалось загрузить модуль \"%1\" для шифрования его результатов.").arg(m.name));
        // Value 1 is success; any other value from a called module is an error.
        if (result.outcome == ModuleRunner::Outcome::Called && result.value != 1)
            throw Error(protect ? QStringLiteral("Модуль \"%1\" не смог зашифровать результаты тестирования. "
                                                 "Шифрование будет завершено при следующем открытии базы данных.")
                                      .arg(m.name)
                                : QStringLiteral("Модуль \"%1\" не смог расшифровать результаты тестирования. "
                                                 "Расшифровка будет завершена при следующем открытии базы данных.")
                                      .arg(m.name));
    }
}

SecureKey TDovrel_DataModule::protectDatabase(int id, const QString& password, QString* recoveryCode)
{
    // A new random database key; KeyRecord::make seals it with the password and, when recoveryCode
    // is given, a recovery code.
    SecureKey databaseKey = SecureKey::random();
    const KeyRecord record = KeyRecord::make(id, databaseKey, password, recoveryCode);
    KeyRing keys;
    {
        // The key record, every examinee's data key and encrypted particulars, and the mark that the modules'
        // results are still to follow: all or nothing.
        WriteTransaction t(*db_);
        // The plain hash is cleared, since the key record now proves the password; the 'protect'
        // mark goes in with it.
        auto db = db_->prepare(
            QStringLiteral("UPDATE \"DB\" SET PASSWORD = '', KEYRECORD = ?, CONVERSION = 'protect' WHERE ID_DB = ?"));
        bindText(db, 1, record.toText());
        db.bind(2, id);
        db.exec();
        const auto rows = readParticulars(*db_, id);
        keys = KeyRing(rows.size());
        auto write = db_->prepare(QStringLiteral(
            "UPDATE \"USER\" SET FIO = ?, AGE = ?, SEX = ?, \"GROUP\" = ?, DATA_KEY = ? WHERE ID_USER = ?"));
        SecureKey dataKey;
        for (const StoredParticulars& p : rows) {
            // A fresh random data key for each examinee, wrapped with the database key in
            // DATA_KEY.
            dataKey.randomize();
            keys.add(p.id, dataKey);
            bindOptionalText(write, 1, sealed(dataKey, "FIO", p.id, p.fio));
            if (p.age)
                bindText(write, 2, encryptNumber(dataKey, shellPlace("AGE", p.id), *p.age));
            else
                write.bind(2);
            bindOptionalText(write, 3, sealed(dataKey, "SEX", p.id, p.sex));
            bindOptionalText(write, 4, sealed(dataKey, "GROUP", p.id, p.group));
            bindText(write, 5, wrapExamineeKey(databaseKey, p.id, dataKey));
            write.bind(6, static_cast<int64_t>(p.id));
            write.exec();
            write.reset();
        }
        announce(id);
        t.commit();
    }
    // After the commit: if a module fails here the mark 'protect' stays, and finishConversion
    // repeats this step when the database is next opened with its key.
    convertResults(keys, true);
    setConversionMark(id, nullptr);
    return databaseKey;
}

void TDovrel_DataModule::unprotectDatabase(int id, const SecureKey& databaseKey)
{
    // The modules first, while the shell still holds the keys; the mark tells the next opening to finish.
    setConversionMark(id, "unprotect");
    // The keys are read from DATA_KEY before the rows below clear it, and the mark is set before
    // any module converts.
    convertResults(examineeKeys(id, databaseKey), false);

    WriteTransaction t(*db_);
    const auto rows = readParticulars(*db_, id);
    auto write = db_->prepare(QStringLiteral(
        "UPDATE \"USER\" SET FIO = ?, AGE = ?, SEX = ?, \"GROUP\" = ?, DATA_KEY = NULL WHERE ID_USER = ?"));
    SecureKey dataKey;
    for (const StoredParticulars& p : rows) {
        // The stored wrapped key opens the row's particulars; the same places as in sealed must be
        // used.
        unwrapExamineeKey(databaseKey, p.id, p.dataKey, dataKey);
        bindOptionalText(write, 1, opened(dataKey, "FIO", p.id, p.fio));
        // An empty ageText means a null age, which stays null.
        if (!p.ageText.isEmpty())
            write.bind(2, static_cast<long long>(decryptNumber(dataKey, shellPlace("AGE", p.id), p.ageText)));
        else
            write.bind(2);
        bindOptionalText(write, 3, opened(dataKey, "SEX", p.id, p.sex));
        bindOptionalText(write, 4, opened(dataKey, "GROUP", p.id, p.group));
        write.bind(5, static_cast<int64_t>(p.id));
        write.exec();
        write.reset();
    }
    // The key record and the mark are cleared in the transaction that decrypts the rows, so a
    // failure keeps 'unprotect' for the next opening.
    auto db = db_->prepare(
        QStringLiteral("UPDATE \"DB\" SET PASSWORD = '', KEYRECORD = NULL, CONVERSION = NULL WHERE ID_DB = ?"));
    db.bind(1, id);
    db.exec();
    announce(id);
    t.commit();
}

void TDovrel_DataModule::finishConversion(int id)
{
    QString mark;
    {
        auto q = db_->prepare(QStringLiteral("SELECT CONVERSION FROM \"DB\" WHERE ID_DB = ?"));
        q.bind(1, id);
        if (q.executeStep())
            mark = columnText(q.getColumn(0));
    }
    // Nothing to finish without a mark, and nothing can be finished without the database key.
    if (mark.isEmpty() || databaseKey_.isNull())
        return;
    if (mark == QLatin1String("unprotect")) {
        unprotectDatabase(id, databaseKey_);
        // The database is clear now, so the open database holds no key.
        databaseKey_ = SecureKey();
        return;
    }
    // Any other mark is 'protect': the rows are encrypted already, so only the modules' conversion
    // is repeated, with keys unwrapped from DATA_KEY.
    convertResults(examineeKeys(id, databaseKey_), true);
    setConversionMark(id, nullptr);
}

} // namespace dovrel
