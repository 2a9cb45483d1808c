#pragma once
// The key record of a protected examinee database: its random database key wrapped by a key derived from the
// password (Argon2id) and, when the user took one, a second time by a key derived from a recovery code.
// See DataProtection.h for the whole design.
//
// Stored form, version 1: "$dvkr1$" + base64url without padding of
//     version     1 byte   = 1
//     ID_DB       8 bytes  little-endian: the record names its database, so a record copied to another row is damage
//     slot count  1 byte   1 (password) or 2 (password, recovery code)
//     each slot   97 bytes kind (1 byte: 1 password, 2 recovery code), Argon2id opslimit (4 bytes LE) and memlimit in
//                          KiB (4 bytes LE), salt (16), sealed database key (nonce 24 || ciphertext 32 || tag 16) with
//                          the associated data "dovrel-v1\0database-key\0<ID_DB>\0<kind>\0<ops>\0<KiB>\0<salt hex>"
//     check       16 bytes BLAKE2b-128 of all bytes before it: a damaged record is told apart from a wrong password
// The limits are stored per slot, so they can be raised later by re-wrapping with the password (withPassword).

#include "Errors.h"
#include "SecureKey.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace dovrel {

// Argon2id cost: passes over memory and memory in KiB.
struct KdfLimits {
    quint32 opsLimit = 2;
    quint32 memLimitKiB = 64 * 1024;
    // libsodium's interactive limits: about 0.15 s and 64 MiB on a workstation.
    static KdfLimits interactive() { return {}; }
    bool operator==(const KdfLimits&) const = default;
};

// The stored record is not in the form written here, or belongs to another database.
class KeyRecordDamaged : public DataFormatError {
public:
    KeyRecordDamaged();
};

// A typed recovery code whose check characters do not match: a typing error, not a wrong code.
class RecoveryCodeMistyped : public Error {
public:
    RecoveryCodeMistyped();
};

// Whether a typed recovery code is complete and passes its check (spaces, hyphens and letter case do not matter;
// O is read as 0, I and L as 1, Cyrillic letters that look like Latin ones as those).
bool recoveryCodeWellFormed(QStringView typed);

class KeyRecord {
public:
    // A record for `databaseKey` (SecureKey::random() for a clear database getting its password) under `password`
    // (not empty). With `recoveryCode`, also under a new recovery code written there, to be shown once:
    // 28 characters in 7 groups of 4, "7K3M-QX9H-...", the last two a check. About 0.15 s per wrapping.
    static KeyRecord make(qint64 databaseId, const SecureKey& databaseKey, const QString& password,
                          QString* recoveryCode = nullptr, const KdfLimits& limits = KdfLimits::interactive());
    // Throws KeyRecordDamaged (also for the record of another database).
    static KeyRecord parse(QStringView stored, qint64 databaseId);

    QString toText() const;
    qint64 databaseId() const { return databaseId_; }
    KdfLimits passwordLimits() const;
    bool hasRecoveryCode() const;

    // The database key, or nothing when the password is wrong.
    std::optional<SecureKey> open(const QString& password) const;
    // The database key, or nothing when the code is not this database's (or the record has none). Throws
    // RecoveryCodeMistyped when its check fails.
    std::optional<SecureKey> openWithRecoveryCode(QStringView typed) const;
    // The same database key (the one this record opens to) under a new password and salt: a change of password, or
    // stronger limits. The recovery code stays valid. After a recovery, make() gives the user a new code instead.
    KeyRecord withPassword(const SecureKey& databaseKey, const QString& newPassword,
                           const KdfLimits& limits = KdfLimits::interactive()) const;

private:
    KeyRecord() = default;
    qint64 databaseId_ = 0;
    QByteArray passwordSlot_;
    QByteArray recoverySlot_; // empty without a recovery code
};

} // namespace dovrel
