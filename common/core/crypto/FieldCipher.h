#pragma once
// Encrypted values of a protected examinee database, and the examinees' data keys wrapped by its database key.
// See DataProtection.h for the whole design.
//
// Stored form, version 1 (text, so the same TEXT columns hold it in SQLite and PostgreSQL, beside the clear
// values of the databases without a password):
//     "$dv1$" + base64url without padding of (nonce[24] || XChaCha20-Poly1305-IETF ciphertext || tag[16])
// The plaintext of a value is its UTF-8 text (a number as decimal digits) padded to a multiple of 16 bytes
// (ISO/IEC 7816-4: 0x80, then zeros), so a stored name tells its length only roughly. The associated data names the
// value's place, "dovrel-v1\0field\0<store>\0<table>\0<column>\0<row id>", so a value moved to another row, column,
// table or module's store does not decrypt. An examinee's data key (32 bytes, not padded) is stored in the same form
// under its database key with "dovrel-v1\0examinee-key\0<ID_USER>".

#include "Errors.h"
#include "SecureKey.h"

#include <QString>
#include <QStringView>

namespace dovrel {

// Where a value lives.
struct FieldPlace {
    QString store;  // "Dovrel" for the shell database, the module's name ("Quindar") for its user.db
    QString table;  // "USER", "User", "user": as the store spells it
    QString column; // "FIO", "Blank_Data"
    qint64 rowId;   // the examinee's ID_USER: the shell's USER rows and every module's rows are keyed by it
};

// The place of a column of the shell's USER table ("FIO", "AGE", "SEX", "GROUP", "DATA_KEY") in an examinee's row.
FieldPlace shellPlace(const QString& column, qint64 userId);

// A stored value or wrapped key that does not decrypt with the key and place it is read for: damaged, written
// by another program, or moved from another row or column. The message names the place, never the value.
class DamagedValue : public DataFormatError {
public:
    explicit DamagedValue(const FieldPlace& place);
};

// Whether a stored text is in the encrypted form. Whether a value must be is decided by its database (whether it
// has a key record), never by this: a clear database may hold a name that happens to start with "$dv1$", and a
// clear text in a protected database is damage, not a value to accept.
bool isEncryptedValue(QStringView stored);

QString encryptText(const SecureKey& key, const FieldPlace& place, const QString& value);
// Throws DamagedValue.
QString decryptText(const SecureKey& key, const FieldPlace& place, QStringView stored);
QString encryptNumber(const SecureKey& key, const FieldPlace& place, qint64 value);
// Throws DamagedValue, also when the decrypted text is not a whole number.
qint64 decryptNumber(const SecureKey& key, const FieldPlace& place, QStringView stored);
// The value of `stored` (encrypted with `fromKey` for `from`) encrypted anew with `toKey` for `to`: a copied
// examinee's values under its own new key, or a value that moves to another row. Throws DamagedValue.
QString reencryptValue(QStringView stored, const SecureKey& fromKey, const FieldPlace& from, const SecureKey& toKey,
                       const FieldPlace& to);

// An examinee's data key under its database's key, bound to the examinee's ID_USER.
QString wrapExamineeKey(const SecureKey& databaseKey, qint64 userId, const SecureKey& dataKey);
// Throws DamagedValue (place "Dovrel", "USER", "DATA_KEY"). The second form writes into `into`, reusing its guarded
// memory when it holds some: reading many examinees then costs one allocation, not one per examinee.
SecureKey unwrapExamineeKey(const SecureKey& databaseKey, qint64 userId, QStringView wrapped);
void unwrapExamineeKey(const SecureKey& databaseKey, qint64 userId, QStringView wrapped, SecureKey& into);
// Moving an examinee to another protected database: the same data key, now under the other database's key; the
// examinee's values and module results stay as they are.
QString rewrapExamineeKey(QStringView wrapped, qint64 userId, const SecureKey& fromDatabaseKey,
                          const SecureKey& toDatabaseKey);

} // namespace dovrel
