#pragma once
// Encryption at rest of a password-protected examinee database (library dovrel_crypto, libsodium only).
//
// Keys, an envelope of three levels:
//   password ──Argon2id(salt, limits)──> wrapping key ──wraps──> database key (random, one per examinee database)
//   recovery code ──Argon2id(own salt)──> wrapping key ──wraps──> the same database key (optional)
//   database key ──wraps──> data key (random, one per examinee) ──encrypts──> the examinee's values and results
// The key record (KeyRecord.h) holds the password's and the recovery code's wrappings with their salts and limits;
// one per protected examinee database, none for a database without a password. An examinee's wrapped data key
// (FieldCipher.h) sits beside the examinee. So:
//   - changing the password re-wraps only the database key (KeyRecord::withPassword);
//   - moving an examinee to another protected database re-wraps only its data key (rewrapExamineeKey): its values
//     and its module results stay as they are, provided its ID_USER stays the same;
//   - copying gives the copy a new data key (SecureKey::random), and its values are encrypted anew (reencryptValue)
//     for the copy's key and ID_USER;
//   - setting a password makes a database key and a data key per examinee and encrypts every value; removing it
//     opens the record with the password, decrypts every value and deletes the record and the wrapped keys. Either
//     is one transaction of the caller.
//
// Wrapping and values use XChaCha20-Poly1305-IETF with a random 24-byte nonce and associated data naming the owner
// ("dovrel-v1\0<purpose>\0...": database ID and slot for the database key, ID_USER for a data key, store, table,
// column and ID_USER for a value), so nothing decrypts anywhere but where it was written: a value or key moved to
// another row or column is reported as damage (DamagedValue, KeyRecordDamaged: DataFormatError), told apart from a
// wrong password (open() gives nothing) by the record's own check.
//
// Stored forms are text with a versioned prefix ("$dv1$" values and data keys, "$dvkr1$" key records), so they fit
// the TEXT columns that already hold the clear values of databases without a password, in SQLite and in PostgreSQL
// alike (a column there cannot hold bytea beside text). Whether a value must be encrypted follows from its database
// having a key record, never from the prefix.
//
// Keys live only in guarded memory (SecureKey) while their database is open; plaintext buffers made here are wiped.
// Nothing here writes a file, logs, or puts a secret into an error message.

#include "FieldCipher.h"
#include "KeyHandOver.h"
#include "KeyRecord.h"
#include "SecureKey.h"
