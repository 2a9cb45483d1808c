#pragma once
// Passwords of the examinee databases: a salted slow hash (Argon2id, interactive limits), never the text.

#include <QString>

namespace dovrel {

// The stored form of a password; the empty password gives the empty text. About 0.15 s.
QString hashPassword(const QString& password);
// Whether a typed password proves the stored form: an empty stored form is matched only by an empty text;
// otherwise the hash is verified (so letter case counts). About 0.15 s for a non-empty stored form.
bool verifyPassword(const QString& stored, const QString& typed);

} // namespace dovrel
