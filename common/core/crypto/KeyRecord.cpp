/*
 * Builds, stores and opens the record that wraps a database key under a password and, optionally,
 * a recovery code. Each secret goes through Argon2id with a per-slot salt and per-slot limits to
 * give a wrapping key, which seals the database key. The associated data binds the database ID,
 * the slot kind, the limits and the salt. parse checks the unkeyed BLAKE2b check, the header and
 * each slot's limits before any key derivation. open and openWithRecoveryCode then rederive the
 * wrapping key and unseal, so a wrong secret shows up as a failed tag.
 */
#include "KeyRecord.h"

#include "Sealing.h"

#include <QtEndian>

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace dovrel {

namespace {
constexpr char Prefix[] = "$dvkr1$";
constexpr char Version = 1;
constexpr qsizetype SaltSize = crypto_pwhash_argon2id_SALTBYTES;
// 24 + 32 + 16 = 72 bytes of sealed key, which makes SlotSize 9 + 16 + 72 = 97.
constexpr qsizetype SealedKeySize = sealing::NonceSize + SecureKey::Size + sealing::TagSize;
// Offsets in the record (version, ID_DB, slot count) and in a slot (kind, opslimit, memlimit, salt, sealed key).
constexpr qsizetype IdAt = 1, CountAt = 9, HeaderSize = 10;
constexpr qsizetype OpsAt = 1, MemAt = 5, SaltAt = 9, SealedAt = SaltAt + SaltSize;
constexpr qsizetype SlotSize = SealedAt + SealedKeySize;
constexpr qsizetype CheckSize = 16;
enum SlotKind : char { PasswordSlot = 1, RecoverySlot = 2 };

// What a stored record may ask of the machine: a damaged or forged record must not make opening take all memory.
bool limitsAllowed(const KdfLimits& l)
{
    // Stored limits are checked against these bounds before Argon2id runs: between libsodium's
    // minimum and its sensitive memory limit (1 GiB), and at most 16 passes. The interactive
    // default of 2 passes and 65536 KiB lies inside them.
    return l.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && l.opsLimit <= 16 &&
           l.memLimitKiB >= crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024 &&
           l.memLimitKiB <= crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE / 1024;
}

using Secret = sealing::Plain;

Secret passwordSecret(const QString& password)
{
    // Normalized, so the same password typed through another input method (a composed or a decomposed "й") opens
    // the same key.
    QString normalized = password.normalized(QString::NormalizationForm_C);
    Secret secret(normalized.toUtf8());
    // normalized is a separate copy of the password, so its UTF-16 buffer is wiped here. The UTF-8
    // copy is wiped when the Secret is destroyed.
    sodium_memzero(normalized.data(), static_cast<std::size_t>(normalized.size()) * sizeof(QChar));
    return secret;
}

// --- Recovery codes: 26 random symbols of Crockford's Base32 alphabet and 2 check symbols.
constexpr char Alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int DataSymbols = 26;
constexpr int CodeSymbols = DataSymbols + 2;

// Weighted sum modulo the prime 1021 (< 32 * 32): every weight times every symbol difference stays below 1021, so
// any single wrong symbol and any swap of two neighbours changes the check.
int checkValue(const QByteArray& symbols)
{
    int sum = 0;
    for (int i = 0; i < DataSymbols; ++i)
        sum = (sum + (i + 1) * static_cast<int>(std::strchr(Alphabet, symbols[i]) - Alphabet)) % 1021;
    return sum;
}

QString newRecoveryCode(Secret& canonical)
{
    canonical.bytes.resize(DataSymbols);
    for (int i = 0; i < DataSymbols; ++i)
        canonical.bytes[i] = Alphabet[randombytes_uniform(32)];
    const int check = checkValue(canonical.bytes);
    QString shown;
    for (int i = 0; i < CodeSymbols; ++i) {
        // A hyphen goes before symbols 4, 8, …, 24, giving 28 symbols in 7 groups of 4 and 34
        // characters in all.
        if (i > 0 && i % 4 == 0)
            shown += QLatin1Char('-');
        const char c = i < DataSymbols ? canonical.bytes[i] : Alphabet[i == DataSymbols ? check / 32 : check % 32];
        shown += QLatin1Char(c);
    }
    return shown;
}

char codeSymbol(QChar typed)
{
    static const QString lookAlikes = QStringLiteral("АВЕКМНОРСТХЗ");
    static const char latin[] = "ABEKMH0PCTX3";
    const QChar c = typed.toUpper();
    if (const auto i = lookAlikes.indexOf(c); i >= 0)
        return latin[i];
    if (c == QLatin1Char('O'))
        return '0';
    if (c == QLatin1Char('I') || c == QLatin1Char('L'))
        return '1';
    // NUL is excluded because strchr would match the alphabet's own terminator. Letters such as
    // 'U' fall through and return 0.
    if (c.unicode() < 0x80 && c.unicode() != 0 && std::strchr(Alphabet, c.toLatin1()))
        return c.toLatin1();
    return 0;
}

// The code's 26 data symbols, or nothing when it is incomplete, holds a foreign character or fails its check.
std::optional<Secret> canonicalCode(QStringView typed)
{
    Secret symbols;
    for (const QChar c : typed) {
        if (c.isSpace() || c == QLatin1Char('-'))
            continue;
        const char s = codeSymbol(c);
        // Rejecting a 29th symbol here ends the scan early; too few symbols are caught after the
        // loop.
        if (s == 0 || symbols.bytes.size() == CodeSymbols)
            return std::nullopt;
        symbols.bytes.append(s);
    }
    if (symbols.bytes.size() != CodeSymbols)
        return std::nullopt;
    const int check = checkValue(symbols.bytes);
    if (symbols.bytes[DataSymbols] != Alphabet[check / 32] || symbols.bytes[DataSymbols + 1] != Alphabet[check % 32])
        return std::nullopt;
    // The check symbols are dropped so the secret matches the one newRecoveryCode passed to
    // makeSlot.
    symbols.bytes.truncate(DataSymbols);
    return symbols;
}

// --- Slots

QByteArray littleEndian32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

KdfLimits slotLimits(const QByteArray& slot)
{
    return {qFromLittleEndian<quint32>(slot.constData() + OpsAt), qFromLittleEndian<quint32>(slot.constData() + MemAt)};
}

QByteArray slotAd(qint64 databaseId, const QByteArray& slot)
{
    const KdfLimits l = slotLimits(slot);
    // Every slot header field goes into the associated data. Changing a slot's limits, salt or
    // kind, or copying it to another database ID, makes the tag fail even if the check hash was
    // recomputed.
    return sealing::associatedData("database-key", {QByteArray::number(databaseId), QByteArray::number(int(slot[0])),
                                                    QByteArray::number(l.opsLimit), QByteArray::number(l.memLimitKiB),
                                                    slot.mid(SaltAt, SaltSize).toHex()});
}

SecureKey deriveKey(const Secret& secret, const unsigned char* salt, const KdfLimits& limits)
{
    SecureKey key = SecureKey::allocate();
    // The memory limit is multiplied in size_t. A non-zero result, which is how libsodium reports
    // failing to get memory, becomes an Error, unlike a wrong password, which only fails the later
    // tag check.
    if (crypto_pwhash(key.data(), SecureKey::Size, secret.bytes.constData(),
                      static_cast<unsigned long long>(secret.bytes.size()), salt, limits.opsLimit,
                      std::size_t{limits.memLimitKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("Не хватило памяти для проверки пароля. "
                                   "Закройте другие программы и повторите попытку."));
    return key;
}

QByteArray makeSlot(qint64 databaseId, SlotKind kind, const Secret& secret, const SecureKey& databaseKey,
                    const KdfLimits& limits)
{
    if (!limitsAllowed(limits))
        throw std::invalid_argument("Argon2id limits out of range");
    ensureSodium();
    // The header (kind, limits, salt) is built first, because slotAd reads its fields from the
    // partial slot before sealing.
    QByteArray slot(1, static_cast<char>(kind));
    slot += littleEndian32(limits.opsLimit) + littleEndian32(limits.memLimitKiB);
    QByteArray salt(SaltSize, Qt::Uninitialized);
    randombytes_buf(salt.data(), SaltSize);
    slot += salt;
    const SecureKey wrapping = deriveKey(secret, reinterpret_cast<const unsigned char*>(salt.constData()), limits);
    return slot + sealing::seal(wrapping.data(), slotAd(databaseId, slot), databaseKey.data(), SecureKey::Size);
}

std::optional<SecureKey> openSlot(qint64 databaseId, const QByteArray& slot, const Secret& secret)
{
    const SecureKey wrapping =
        deriveKey(secret, reinterpret_cast<const unsigned char*>(slot.constData() + SaltAt), slotLimits(slot));
    SecureKey key = SecureKey::allocate();
    // A failed tag means a wrong secret; the caller gets nothing and the new key's memory is
    // released.
    if (!sealing::open(wrapping.data(), slotAd(databaseId, slot), slot.mid(SealedAt), key.data()))
        return std::nullopt;
    return key;
}

QByteArray checkOf(const QByteArray& body)
{
    ensureSodium();
    QByteArray check(CheckSize, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(check.data()), CheckSize,
                       reinterpret_cast<const unsigned char*>(body.constData()),
                       static_cast<unsigned long long>(body.size()), nullptr, 0);
    return check;
}
} // namespace

KeyRecordDamaged::KeyRecordDamaged()
    : DataFormatError(QStringLiteral("Ключ базы данных повреждён: открыть её данные нельзя."))
{}

RecoveryCodeMistyped::RecoveryCodeMistyped()
    : Error(QStringLiteral("Код восстановления набран с ошибкой. Проверьте его и наберите ещё раз."))
{}

bool recoveryCodeWellFormed(QStringView typed)
{
    return canonicalCode(typed).has_value();
}

KeyRecord KeyRecord::make(qint64 databaseId, const SecureKey& databaseKey, const QString& password,
                          QString* recoveryCode, const KdfLimits& limits)
{
    if (password.isEmpty())
        throw std::invalid_argument("a protected database needs a password");
    KeyRecord record;
    record.databaseId_ = databaseId;
    record.passwordSlot_ = makeSlot(databaseId, PasswordSlot, passwordSecret(password), databaseKey, limits);
    if (recoveryCode != nullptr) {
        Secret canonical;
        *recoveryCode = newRecoveryCode(canonical);
        record.recoverySlot_ = makeSlot(databaseId, RecoverySlot, canonical, databaseKey, limits);
    }
    return record;
}

KeyRecord KeyRecord::parse(QStringView stored, qint64 databaseId)
{
    const std::optional<QByteArray> bytes = sealing::fromText(Prefix, stored);
    // The smallest valid record is header 10 + one slot 97 + check 16 = 123 bytes, so the byte
    // indexing below stays in range; with two slots it is 220.
    if (!bytes || bytes->size() < HeaderSize + SlotSize + CheckSize)
        throw KeyRecordDamaged();
    const QByteArray body = bytes->chopped(CheckSize);
    const QByteArray check = checkOf(body);
    // A byte of 0x80 or above turns negative here and is rejected by the slotCount < 1 test.
    const int slotCount = body[CountAt];
    // The check is compared in constant time. The exact body size must then match the count: 107
    // bytes for one slot, 204 for two.
    if (sodium_memcmp(check.constData(), bytes->constData() + body.size(), CheckSize) != 0 || body[0] != Version ||
        qFromLittleEndian<qint64>(body.constData() + IdAt) != databaseId || slotCount < 1 || slotCount > 2 ||
        body.size() != HeaderSize + slotCount * SlotSize)
        throw KeyRecordDamaged();
    KeyRecord record;
    record.databaseId_ = databaseId;
    record.passwordSlot_ = body.mid(HeaderSize, SlotSize);
    if (slotCount == 2)
        record.recoverySlot_ = body.mid(HeaderSize + SlotSize, SlotSize);
    // Limits are checked before open or openWithRecoveryCode can run Argon2id on them.
    if (record.passwordSlot_[0] != PasswordSlot || !limitsAllowed(slotLimits(record.passwordSlot_)) ||
        (slotCount == 2 &&
         (record.recoverySlot_[0] != RecoverySlot || !limitsAllowed(slotLimits(record.recoverySlot_)))))
        throw KeyRecordDamaged();
    return record;
}

QString KeyRecord::toText() const
{
    // The body is padded to the 10-byte header, then bytes 1..8 take the ID and byte 9 the count.
    // An empty recoverySlot_ adds no bytes.
    QByteArray body(1, Version);
    body.resize(HeaderSize);
    qToLittleEndian(databaseId_, body.data() + IdAt);
    body[CountAt] = hasRecoveryCode() ? 2 : 1;
    body += passwordSlot_ + recoverySlot_;
    return sealing::toText(Prefix, body + checkOf(body));
}

KdfLimits KeyRecord::passwordLimits() const
{
    return slotLimits(passwordSlot_);
}

bool KeyRecord::hasRecoveryCode() const
{
    return !recoverySlot_.isEmpty();
}

std::optional<SecureKey> KeyRecord::open(const QString& password) const
{
    return openSlot(databaseId_, passwordSlot_, passwordSecret(password));
}

std::optional<SecureKey> KeyRecord::openWithRecoveryCode(QStringView typed) const
{
    const std::optional<Secret> canonical = canonicalCode(typed);
    // The format is checked before the record is asked whether it has a recovery slot, so a
    // mistyped code throws even when there is no slot to open.
    if (!canonical)
        throw RecoveryCodeMistyped();
    if (!hasRecoveryCode())
        return std::nullopt;
    return openSlot(databaseId_, recoverySlot_, *canonical);
}

KeyRecord KeyRecord::withPassword(const SecureKey& databaseKey, const QString& newPassword,
                                  const KdfLimits& limits) const
{
    if (newPassword.isEmpty())
        throw std::invalid_argument("a protected database needs a password");
    // The copy keeps recoverySlot_ and only replaces the password slot with a fresh salt.
    // databaseKey is taken as given, not checked against the record.
    KeyRecord record = *this;
    record.passwordSlot_ = makeSlot(databaseId_, PasswordSlot, passwordSecret(newPassword), databaseKey, limits);
    return record;
}

} // namespace dovrel
