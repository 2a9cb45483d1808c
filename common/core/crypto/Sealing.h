#pragma once
// Internal to dovrel_crypto: the one AEAD construction every stored secret uses, and its text form.
// sealed = nonce (24 random bytes) || XChaCha20-Poly1305-IETF ciphertext with its 16-byte tag.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

namespace dovrel::sealing {

constexpr std::size_t NonceSize = 24;
constexpr std::size_t TagSize = 16;

// Plaintext bytes (a padded value, a password's UTF-8) wiped when they go out of scope. Moves, never copies.
struct Plain {
    QByteArray bytes;
    Plain() = default;
    explicit Plain(QByteArray b)
        : bytes(std::move(b))
    {}
    Plain(Plain&&) noexcept = default;
    Plain& operator=(Plain&&) = delete;
    ~Plain();
};

// Associated data "dovrel-v1\0<purpose>\0<part>\0<part>...": NUL-separated, so no two lists of parts that are
// free of NUL give the same bytes.
QByteArray associatedData(const char* purpose, std::initializer_list<QByteArray> parts);

QByteArray seal(const unsigned char* key, const QByteArray& ad, const unsigned char* plain, std::size_t size);
// Writes sealed.size() - NonceSize - TagSize bytes to `plain`; false when the tag does not match (wrong key,
// wrong associated data, changed bytes) or the input is too short.
bool open(const unsigned char* key, const QByteArray& ad, const QByteArray& sealed, unsigned char* plain);
inline std::size_t plainSize(const QByteArray& sealed)
{
    return static_cast<std::size_t>(sealed.size()) > NonceSize + TagSize
               ? static_cast<std::size_t>(sealed.size()) - NonceSize - TagSize
               : 0;
}

// `prefix` + base64url without padding (letters, digits, '-', '_').
QString toText(const char* prefix, const QByteArray& bytes);
// The bytes of such a text; nothing when the prefix is missing or the rest is not that base64.
std::optional<QByteArray> fromText(const char* prefix, QStringView text);

} // namespace dovrel::sealing
