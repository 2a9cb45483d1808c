/*
 * Encrypts single values and examinees' data keys to the "$dv1$" text form, and decrypts them
 * back. encryptBytes pads the UTF-8 bytes to a multiple of 16 and seals them with associated data
 * built from the value's place. decryptBytes reverses this and turns any parse, authentication or
 * unpadding failure into DamagedValue. The text, number and re-encryption functions all go through
 * this pair. Key wrapping seals the 32-byte key without padding, under associated data that names
 * only ID_USER.
 */
#include "FieldCipher.h"

#include "Sealing.h"

#include <sodium.h>

#include <algorithm>

namespace dovrel {

FieldPlace shellPlace(const QString& column, qint64 userId)
{
    return {QStringLiteral("Dovrel"), QStringLiteral("USER"), column, userId};
}

namespace {
using sealing::Plain;
constexpr char Prefix[] = "$dv1$";
constexpr std::size_t PadBlock = 16;

QByteArray fieldAd(const FieldPlace& place)
{
    // The row id is bound as decimal text, so the same value under ID_USER 5 and 6 gives different
    // associated data.
    return sealing::associatedData(
        "field", {place.store.toUtf8(), place.table.toUtf8(), place.column.toUtf8(), QByteArray::number(place.rowId)});
}

QByteArray keyAd(qint64 userId)
{
    return sealing::associatedData("examinee-key", {QByteArray::number(userId)});
}

FieldPlace keyPlace(qint64 userId)
{
    return shellPlace(QStringLiteral("DATA_KEY"), userId);
}

QString encryptBytes(const SecureKey& key, const FieldPlace& place, const QByteArray& plain)
{
    const auto size = static_cast<std::size_t>(plain.size());
    // There is always at least one padding byte, so 5 bytes become 16 and exactly 16 bytes become
    // 32.
    Plain padded(QByteArray(static_cast<qsizetype>((size / PadBlock + 1) * PadBlock), Qt::Uninitialized));
    auto* buffer = reinterpret_cast<unsigned char*>(padded.bytes.data());
    std::copy(plain.begin(), plain.end(), padded.bytes.begin());
    std::size_t paddedSize = 0;
    // The 0x80 marker goes right after the plaintext, followed by zeros; for 5 bytes paddedSize
    // becomes 16.
    sodium_pad(&paddedSize, buffer, size, PadBlock, static_cast<std::size_t>(padded.bytes.size()));
    return sealing::toText(Prefix, sealing::seal(key.data(), fieldAd(place), buffer, paddedSize));
}

// The unpadded UTF-8 bytes of a stored value, in `out`.
void decryptBytes(const SecureKey& key, const FieldPlace& place, QStringView stored, Plain& out)
{
    const std::optional<QByteArray> sealed = sealing::fromText(Prefix, stored);
    // A plaintext size of zero cannot come from encryptBytes, which always seals at least one
    // block.
    if (!sealed || sealing::plainSize(*sealed) == 0)
        throw DamagedValue(place);
    out.bytes.resize(static_cast<qsizetype>(sealing::plainSize(*sealed)));
    auto* buffer = reinterpret_cast<unsigned char*>(out.bytes.data());
    std::size_t size = 0;
    // sodium_unpad runs only after authentication succeeds, and it sets size back to the length
    // before padding.
    if (!sealing::open(key.data(), fieldAd(place), *sealed, buffer) ||
        sodium_unpad(&size, buffer, static_cast<std::size_t>(out.bytes.size()), PadBlock) != 0)
        throw DamagedValue(place);
    out.bytes.truncate(static_cast<qsizetype>(size));
}
} // namespace

DamagedValue::DamagedValue(const FieldPlace& place)
    : DataFormatError(QStringLiteral("Зашифрованное значение повреждено или перенесено из другой записи "
                                     "(%1, %2.%3, запись %4).")
                          .arg(place.store, place.table, place.column)
                          .arg(place.rowId))
{}

bool isEncryptedValue(QStringView stored)
{
    return stored.startsWith(QLatin1String(Prefix));
}

QString encryptText(const SecureKey& key, const FieldPlace& place, const QString& value)
{
    const Plain plain(value.toUtf8());
    return encryptBytes(key, place, plain.bytes);
}

QString decryptText(const SecureKey& key, const FieldPlace& place, QStringView stored)
{
    Plain plain;
    decryptBytes(key, place, stored, plain);
    return QString::fromUtf8(plain.bytes);
}

QString encryptNumber(const SecureKey& key, const FieldPlace& place, qint64 value)
{
    return encryptBytes(key, place, Plain(QByteArray::number(value)).bytes);
}

qint64 decryptNumber(const SecureKey& key, const FieldPlace& place, QStringView stored)
{
    Plain plain;
    decryptBytes(key, place, stored, plain);
    // For example, a decrypted "007" parses as 7, but QByteArray::number(7) is "7", so the check
    // below rejects it.
    bool ok = false;
    const qint64 value = plain.bytes.toLongLong(&ok);
    // Only the form encryptNumber writes: no spaces, no plus sign, no leading zeros.
    if (!ok || QByteArray::number(value) != plain.bytes)
        throw DamagedValue(place);
    return value;
}

QString reencryptValue(QStringView stored, const SecureKey& fromKey, const FieldPlace& from, const SecureKey& toKey,
                       const FieldPlace& to)
{
    Plain plain;
    // The plaintext is sealed again for the new place, since the old associated data would not
    // open at `to`.
    decryptBytes(fromKey, from, stored, plain);
    return encryptBytes(toKey, to, plain.bytes);
}

QString wrapExamineeKey(const SecureKey& databaseKey, qint64 userId, const SecureKey& dataKey)
{
    // A data key has a fixed 32-byte length, so it is sealed without padding.
    return sealing::toText(Prefix, sealing::seal(databaseKey.data(), keyAd(userId), dataKey.data(), SecureKey::Size));
}

void unwrapExamineeKey(const SecureKey& databaseKey, qint64 userId, QStringView wrapped, SecureKey& into)
{
    // A null key gets fresh guarded memory; otherwise the caller's memory is overwritten in place.
    if (into.isNull())
        into = SecureKey::allocate();
    const std::optional<QByteArray> sealed = sealing::fromText(Prefix, wrapped);
    // Checking the size before open() guarantees that exactly SecureKey::Size bytes are written
    // into `into`, and a failure names the place Dovrel.USER.DATA_KEY.
    if (!sealed || sealing::plainSize(*sealed) != SecureKey::Size ||
        !sealing::open(databaseKey.data(), keyAd(userId), *sealed, into.data()))
        throw DamagedValue(keyPlace(userId));
}

SecureKey unwrapExamineeKey(const SecureKey& databaseKey, qint64 userId, QStringView wrapped)
{
    SecureKey key = SecureKey::allocate();
    unwrapExamineeKey(databaseKey, userId, wrapped, key);
    return key;
}

QString rewrapExamineeKey(QStringView wrapped, qint64 userId, const SecureKey& fromDatabaseKey,
                          const SecureKey& toDatabaseKey)
{
    // The same data key is unwrapped and wrapped again under the other database key and the same
    // ID_USER.
    return wrapExamineeKey(toDatabaseKey, userId, unwrapExamineeKey(fromDatabaseKey, userId, wrapped));
}

} // namespace dovrel
