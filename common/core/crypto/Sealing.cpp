#include "Sealing.h"

#include "SecureKey.h"

#include <sodium.h>

#include <cstring>

namespace dovrel::sealing {

static_assert(NonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(TagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(SecureKey::Size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

namespace {
constexpr int Base64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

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
    randombytes_buf(out, NonceSize);
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + NonceSize, nullptr, plain, size, bytes(ad),
                                               static_cast<unsigned long long>(ad.size()), nullptr, out, key);
    return sealed;
}

bool open(const unsigned char* key, const QByteArray& ad, const QByteArray& sealed, unsigned char* plain)
{
    ensureSodium();
    if (static_cast<std::size_t>(sealed.size()) < NonceSize + TagSize)
        return false;
    const unsigned char* in = bytes(sealed);
    return crypto_aead_xchacha20poly1305_ietf_decrypt(plain, nullptr, nullptr, in + NonceSize,
                                                      static_cast<std::size_t>(sealed.size()) - NonceSize, bytes(ad),
                                                      static_cast<unsigned long long>(ad.size()), in, key)
        == 0;
}

QString toText(const char* prefix, const QByteArray& data)
{
    const std::size_t prefixSize = std::strlen(prefix);
    const std::size_t encoded = sodium_base64_ENCODED_LEN(static_cast<std::size_t>(data.size()), Base64Variant);
    QByteArray text(static_cast<qsizetype>(prefixSize + encoded), Qt::Uninitialized);
    std::memcpy(text.data(), prefix, prefixSize);
    sodium_bin2base64(text.data() + prefixSize, encoded, bytes(data), static_cast<std::size_t>(data.size()),
                      Base64Variant);
    text.chop(1); // the terminating NUL that ENCODED_LEN counts
    return QString::fromLatin1(text);
}

std::optional<QByteArray> fromText(const char* prefix, QStringView text)
{
    const auto prefixSize = static_cast<qsizetype>(std::strlen(prefix));
    if (!text.startsWith(QLatin1String(prefix)))
        return std::nullopt;
    const QStringView body = text.mid(prefixSize);
    QByteArray ascii(body.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t c = body[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        ascii[i] = static_cast<char>(c);
    }
    QByteArray data(body.size() * 3 / 4 + 1, Qt::Uninitialized);
    std::size_t size = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(data.data()), static_cast<std::size_t>(data.size()),
                          ascii.constData(), static_cast<std::size_t>(ascii.size()), nullptr, &size, nullptr,
                          Base64Variant)
        != 0)
        return std::nullopt;
    data.truncate(static_cast<qsizetype>(size));
    return data;
}

} // namespace dovrel::sealing
