/*
 * Encrypts and decrypts a module's result values with a key the shell lends for one call, and
 * converts rows already stored between clear and encrypted form. ResultProtection takes its key in
 * the constructor. With the database's key, setExaminee must run for each examinee before seal or
 * open, because it unwraps that examinee's key and requireKey refuses any other examinee.
 * convertStoredValue decides for each value whether to encrypt, decrypt or leave it.
 * convertResultColumns applies it to every lent examinee's row, and answerProtectResults turns any
 * failure into 0 for the shell.
 */
#include "ModuleProtection.h"

#include "Database.h"
#include "ManParams.h"

#include <utility>

namespace dovrel {

ResultProtection::ResultProtection(QString store)
    : store_(std::move(store))
{
    // The examinee's own key is preferred, and the database's key is looked for only when none was
    // lent, so after construction at most one of the two holds a key.
    if (auto key = borrowKey(ExamineeKeyProperty))
        examineeKey_ = std::move(*key);
    else if (auto key = borrowKey(DatabaseKeyProperty))
        databaseKey_ = std::move(*key);
}

void ResultProtection::setExaminee(int userId, QStringView wrappedKey)
{
    userId_ = userId;
    // With the examinee's own key, or with no wrapped key given, nothing is unwrapped and
    // keyUserId_ stays on the last examinee unwrapped, so requireKey refuses the new one in
    // database-key mode.
    if (!databaseKey_.isNull() && !wrappedKey.isEmpty()) {
        // Cleared before unwrapping so that, if unwrapExamineeKey throws, requireKey then refuses
        // this examinee rather than accepting a key that was not unwrapped for it.
        keyUserId_ = 0;
        unwrapExamineeKey(databaseKey_, userId, wrappedKey, examineeKey_);
        keyUserId_ = userId;
    }
}

void ResultProtection::requireKey(const FieldPlace& place) const
{
    // Checked only in database-key mode. For example, setExaminee(7, wrapped) followed by
    // setExaminee(8) leaves keyUserId_ at 7 and userId_ at 8, so seal and open throw.
    if (!databaseKey_.isNull() && keyUserId_ != userId_)
        throw DamagedValue(place);
}

QString ResultProtection::seal(const QString& table, const QString& column, const QString& value) const
{
    if (!active() || value.isEmpty())
        return value;
    requireKey(place(table, column));
    return encryptText(examineeKey_, place(table, column), value);
}

QString ResultProtection::open(const QString& table, const QString& column, const QString& stored) const
{
    if (!active() || stored.isEmpty())
        return stored;
    requireKey(place(table, column));
    return decryptText(examineeKey_, place(table, column), stored);
}

QString convertStoredValue(const SecureKey& key, const FieldPlace& place, const QString& stored, bool protect)
{
    if (stored.isEmpty())
        return stored;
    // Stays empty when the value does not look encrypted or does not decrypt here; only that tells
    // the two cases below apart.
    std::optional<QString> clear;
    if (isEncryptedValue(stored)) {
        try {
            clear = decryptText(key, place, stored);
        } catch (const DamagedValue&) {
            // Not written with this key at this place: a clear value that happens to look encrypted.
        }
    }
    if (protect)
        return clear ? stored : encryptText(key, place, stored);
    return clear ? *clear : stored;
}

void convertResultColumns(Connection& db, const QString& store, const QString& table, const QString& idColumn,
                          const QStringList& columns, const KeyRing& keys, bool protect)
{
    // The columns are named unquoted, as the modules declare them (a server folds such names to lower case), the
    // table quoted, as they declare it.
    QStringList assignments;
    for (const QString& c : columns)
        assignments << c + QStringLiteral(" = ?");
    // One read and one write are prepared once and reused for every examinee, each reset after
    // use. Value c binds to parameter c + 1, and the ID takes the last parameter.
    auto read = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(table), idColumn));
    auto write = db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quoteIdentifier(table), assignments.join(QStringLiteral(", ")), idColumn));
    // The commit comes only after every row, so a throw at any step leaves nothing committed.
    WriteTransaction transaction(db);
    SecureKey key;
    QStringList values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const qint64 id = keys.userIdAt(i);
        read.bind(1, static_cast<long long>(id));
        const bool found = read.executeStep();
        values.clear();
        // The values are copied before read.reset(), so the read can be reused for the next ID
        // while the write runs.
        if (found)
            for (int c = 0; c < columns.size(); ++c)
                values << columnText(read.getColumn(c));
        read.reset();
        // An examinee without a row in the table is skipped.
        if (!found)
            continue;
        // One key object is overwritten for each examinee.
        keys.keyAt(i, key);
        // NULL stays NULL (columnText gives a null text for it, and bindText binds that as NULL).
        for (int c = 0; c < columns.size(); ++c)
            bindText(write, c + 1, convertStoredValue(key, {store, table, columns[c], id}, values[c], protect));
        write.bind(static_cast<int>(columns.size()) + 1, static_cast<long long>(id));
        write.exec();
        write.reset();
    }
    transaction.commit();
}

uint8_t answerProtectResults(uint8_t protect, const std::function<void(const KeyRing& keys, bool protect)>& convert)
{
    try {
        // A throw here, from convert or from the transaction, is caught below.
        const KeyRing keys = borrowKeyRing(ExamineeKeysProperty);
        // When no keys are lent, nothing is converted but the answer is still 1.
        if (keys.size() > 0)
            convert(keys, protect != 0);
        return 1;
    } catch (...) {
        // Nothing converted (the transaction rolled back); the shell keeps its mark and asks again.
        return 0;
    }
}

} // namespace dovrel
