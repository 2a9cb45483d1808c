// Password hashes of the examinee databases (libsodium).
#include "Passwords.h"

#include "Errors.h"

#include <QByteArray>

#include <sodium.h>

namespace dovrel {

namespace {
// sodium_init returns a negative value only on failure; it may run more than once, so each hash or
// check can call this first.
void requireSodium()
{
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Не удалось подготовить библиотеку шифрования."));
}
} // namespace

QString hashPassword(const QString& password)
{
    // An empty password is stored as the empty text, unhashed, which is the form verifyPassword
    // matches only by empty input.
    if (password.isEmpty())
        return QStringLiteral("");
    requireSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES holds the whole zero-terminated encoded hash, with its salt and
    // limits, so verification needs nothing else.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("Недостаточно памяти для защиты пароля."));
    // The encoded hash is ASCII, so Latin-1 keeps it byte for byte, matching toLatin1 in
    // verifyPassword.
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& stored, const QString& typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    // An empty text never proves a stored hash, and the slow check is skipped.
    if (typed.isEmpty())
        return false;
    requireSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) ==
           0;
}

} // namespace dovrel
