#include "SecureKey.h"

#include "Errors.h"

#include <sodium.h>

#include <algorithm>
#include <new>
#include <utility>

namespace dovrel {

void ensureSodium()
{
    // sodium_init is safe to call again (it returns 1 then); a negative result means no usable random source.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("Не удалось запустить библиотеку шифрования."));
}

SecureKey SecureKey::allocate()
{
    ensureSodium();
    auto* bytes = static_cast<unsigned char*>(sodium_malloc(Size));
    if (bytes == nullptr)
        throw std::bad_alloc();
    return SecureKey(bytes);
}

SecureKey SecureKey::random()
{
    SecureKey key;
    key.randomize();
    return key;
}

void SecureKey::randomize()
{
    if (isNull())
        *this = allocate();
    randombytes_buf(bytes_, Size);
}

SecureKey SecureKey::copyOf(const unsigned char* bytes)
{
    SecureKey key = allocate();
    std::copy(bytes, bytes + Size, key.bytes_);
    return key;
}

SecureKey::SecureKey(SecureKey&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr))
{}

SecureKey& SecureKey::operator=(SecureKey&& other) noexcept
{
    if (this != &other) {
        sodium_free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
    }
    return *this;
}

SecureKey::~SecureKey()
{
    sodium_free(bytes_); // wipes the bytes before releasing; a null pointer is fine
}

bool operator==(const SecureKey& a, const SecureKey& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return sodium_memcmp(a.bytes_, b.bytes_, SecureKey::Size) == 0;
}

} // namespace dovrel
