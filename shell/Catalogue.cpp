// The catalogue of examinee databases: the statements on table "DB" of the shell's data module.
#include "DataMod.h"

#include "KeyRecord.h"

namespace dovrel {

namespace {
// QString::toStdString gives UTF-8, the form in which the statements bind text.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A row of SELECT ID_DB, NAME, PASSWORD, KEYRECORD: a key record, or a password hash from before.
bool hasPassword(const Statement& q)
{
    // Columns 2 and 3 are PASSWORD and KEYRECORD: either one non-empty counts as protected.
    return !columnText(q.getColumn(2)).isEmpty() || !columnText(q.getColumn(3)).isEmpty();
}
} // namespace

std::vector<ExamineeDatabase> TDovrel_DataModule::databases()
{
    std::vector<ExamineeDatabase> out;
    // Case-insensitive name order, with the id deciding between equal names.
    auto q = db_->prepare(QStringLiteral("SELECT ID_DB, NAME, PASSWORD, KEYRECORD FROM \"DB\" ORDER BY %1, ID_DB")
                              .arg(db_->noCase(QStringLiteral("NAME"))));
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt(), columnText(q.getColumn(1)), hasPassword(q)});
    return out;
}

std::optional<ExamineeDatabase> TDovrel_DataModule::database(int id)
{
    auto q = db_->prepare(QStringLiteral("SELECT ID_DB, NAME, PASSWORD, KEYRECORD FROM \"DB\" WHERE ID_DB = ?"));
    q.bind(1, id);
    if (!q.executeStep())
        return std::nullopt;
    return ExamineeDatabase{q.getColumn(0).getInt(), columnText(q.getColumn(1)), hasPassword(q)};
}

DbFormRefusal TDovrel_DataModule::checkDatabaseForm(bool adding, const QString& name, const QString& password,
                                                    const QString& passwordAgain)
{
    // The passwords are compared first, so a mismatch is reported even when the name is also
    // taken.
    if (password != passwordAgain)
        return DbFormRefusal::PasswordsDiffer;
    if (adding) {
        auto q = db_->prepare(
            QStringLiteral("SELECT count(*) FROM \"DB\" WHERE %1 = ?").arg(db_->noCase(QStringLiteral("NAME"))));
        q.bind(1, utf8(name));
        if (q.executeStep() && q.getColumn(0).getInt() > 0)
            return DbFormRefusal::NameTaken;
    }
    return DbFormRefusal::None;
}

int TDovrel_DataModule::addDatabase(const QString& name, const QString& password, QString* recoveryCode)
{
    WriteTransaction t(*db_);
    // The row starts with an empty PASSWORD; the key record is added inside the same transaction
    // and commits with it.
    auto q = db_->prepare(QStringLiteral("INSERT INTO \"DB\" (NAME, PASSWORD) VALUES (?, '') RETURNING ID_DB"));
    q.bind(1, utf8(name.trimmed()));
    const int id = static_cast<int>(q.execReturning());
    SecureKey key;
    if (!password.isEmpty()) {
        // A new database holds no examinee yet: its key record is all there is to make.
        key = SecureKey::random();
        auto record = db_->prepare(QStringLiteral("UPDATE \"DB\" SET KEYRECORD = ? WHERE ID_DB = ?"));
        bindText(record, 1, KeyRecord::make(id, key, password, recoveryCode).toText());
        record.bind(2, id);
        record.exec();
    }
    t.commit();
    // After the commit the new database becomes the current one, with its key.
    CurrentDbId = id;
    databaseKey_ = std::move(key);
    return id;
}

void TDovrel_DataModule::editDatabase(int id, const QString& name, const QString& password, QString* recoveryCode)
{
    const bool wasProtected = databaseProtected(id);
    // The key is taken before any write, so a protected database without a usable key throws with
    // nothing changed.
    SecureKey key = takeKey(id);
    if (wasProtected && key.isNull())
        throw Error(QStringLiteral("Неправильный пароль к базе данных!"));
    {
        auto q = db_->prepare(QStringLiteral("UPDATE \"DB\" SET NAME = ? WHERE ID_DB = ?"));
        q.bind(1, utf8(name.trimmed()));
        q.bind(2, id);
        q.exec();
    }
    // Four cases: protected and cleared removes the protection; protected with a password re-wraps
    // the key when the password differs; unprotected with a password protects it; neither clears
    // PASSWORD.
    if (wasProtected && password.isEmpty()) {
        unprotectDatabase(id, key);
        key = SecureKey();
    } else if (wasProtected) {
        // Another password re-wraps the database key; the same one leaves the record as it is.
        auto read = db_->prepare(QStringLiteral("SELECT KEYRECORD FROM \"DB\" WHERE ID_DB = ?"));
        read.bind(1, id);
        read.executeStep();
        const KeyRecord record = KeyRecord::parse(columnText(read.getColumn(0)), id);
        // The read statement is reset before the update is prepared.
        read.reset();
        // open succeeding means the password is the same one, so the record is left as it is.
        if (!record.open(password)) {
            auto q = db_->prepare(QStringLiteral("UPDATE \"DB\" SET KEYRECORD = ? WHERE ID_DB = ?"));
            bindText(q, 1, record.withPassword(key, password).toText());
            q.bind(2, id);
            q.exec();
        }
    } else if (!password.isEmpty()) {
        key = protectDatabase(id, password, recoveryCode);
    } else {
        // Clears the PASSWORD column, where the older password hash is kept.
        auto q = db_->prepare(QStringLiteral("UPDATE \"DB\" SET PASSWORD = '' WHERE ID_DB = ?"));
        q.bind(1, id);
        q.exec();
    }
    CurrentDbId = id;
    databaseKey_ = std::move(key);
}

void TDovrel_DataModule::deleteDatabase(int id)
{
    // The open database cannot be deleted.
    if (isOpenDatabase(id))
        throw Error(QStringLiteral("Не могу удалить открытую базу данных!"));
    auto q = db_->prepare(QStringLiteral("DELETE FROM \"DB\" WHERE ID_DB = ?"));
    q.bind(1, id);
    q.exec();
}

} // namespace dovrel
