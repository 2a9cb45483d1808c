/*
 * Seals and opens byte strings with XChaCha20-Poly1305-IETF, using a random nonce and associated
 * data that ties each ciphertext to its purpose. It also converts sealed bytes to and from a
 * prefixed base64url text form. Plain wipes plaintext buffers when they go out of scope. Callers
 * build the associated data with associatedData, seal, store the result through toText, and
 * reverse the steps with fromText and open.
 */
#include "Sealing.h"

#include "SecureKey.h"

#include <sodium.h>

namespace dovrel::sealing {

// These asserts tie the header's sizes to libsodium's, so a mismatch stops the build instead of
// corrupting records.
static_assert(NonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(TagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(SecureKey::Size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

namespace {
constexpr auto Base64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}
} // namespace

Plain::~Plain()
{
    sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

QByteArray associatedData(const char* purpose, std::initializer_list<QByteArray> parts)
{
    // For example, purpose "database-key" with parts "5" and "1" gives
    // "dovrel-v1\0database-key\05\01".
    QByteArray ad("dovrel-v1");
    ad.append('\0').append(purpose);
    for (const QByteArray& part : parts)
        ad.append('\0').append(part);
    return ad;
}

QByteArray seal(const unsigned char* key, const QByteArray& ad, const unsigned char* plain, std::size_t size)
{
    ensureSodium();
    QByteArray sealed(static_cast<qsizetype>(NonceSize + size + TagSize), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random 24-byte nonce is written on every call; XChaCha's nonce is long enough for
    // random choice. A 32-byte key seals to 72 bytes.
    randombytes_buf(out, NonceSize);
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + NonceSize, nullptr, plain, size, bytes(ad),
                                               static_cast<unsigned long long>(ad.size()), nullptr, out, key);
    return sealed;
}

bool open(const unsigned char* key, const QByteArray& ad, const QByteArray& sealed, unsigned char* plain)
{
    ensureSodium();
    // This check comes first so the length subtraction below cannot wrap around; the decrypt call
    // checks the tag over the rest.
    if (static_cast<std::size_t>(sealed.size()) < NonceSize + TagSize)
        return false;
    const unsigned char* in = bytes(sealed);
    return crypto_aead_xchacha20poly1305_ietf_decrypt(plain, nullptr, nullptr, in + NonceSize,
                                                      static_cast<std::size_t>(sealed.size()) - NonceSize, bytes(ad),
                                                      static_cast<unsigned long long>(ad.size()), in, key) == 0;
}

// Qt's base64 rather than libsodium's: the text holds nothing secret (nonce and ciphertext), so it needs no
// constant-time decoder, and Qt's is several times faster, which counts for 100,000 examinees of four values.
QString toText(const char* prefix, const QByteArray& data)
{
    return QLatin1String(prefix) + QLatin1String(data.toBase64(Base64Options));
}

std::optional<QByteArray> fromText(const char* prefix, QStringView text)
{
    const QLatin1String start(prefix);
    if (!text.startsWith(start))
        return std::nullopt;
    // A character beyond Latin-1 becomes '?', which the strict decoding refuses like any other foreign character.
    auto decoded = QByteArray::fromBase64Encoding(text.mid(start.size()).toLatin1(),
                                                  Base64Options | QByteArray::AbortOnBase64DecodingErrors);
    // A missing prefix and a bad base64 character both give nothing, so callers cannot tell the
    // two apart.
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace dovrel::sealing
