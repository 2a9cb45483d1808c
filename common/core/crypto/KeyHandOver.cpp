/*
 * Lends keys between parts of one process through dynamic properties of the application object. A
 * loan object writes the address of guarded bytes (one key, or a whole KeyRing) as a quintptr when
 * it is constructed, and clears that property when it is destroyed. The borrow functions read the
 * address and copy the bytes into fresh guarded memory of their own. A borrow must therefore
 * happen while its loan is alive, and every call needs an application object to exist.
 */
#include "KeyHandOver.h"

#include <QCoreApplication>
#include <QVariant>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace dovrel {

KeyLoan::KeyLoan(const char* property, const SecureKey& key)
    : property_(property)
{
    // property_ keeps only the pointer, so the name string must stay valid until the destructor
    // runs.
    QCoreApplication::instance()->setProperty(property_, QVariant::fromValue(reinterpret_cast<quintptr>(key.data())));
}

KeyLoan::~KeyLoan()
{
    // An invalid QVariant removes the dynamic property, so a later borrowKey reads address 0 and
    // returns nothing.
    QCoreApplication::instance()->setProperty(property_, QVariant());
}

std::optional<SecureKey> borrowKey(const char* property)
{
    const auto* bytes =
        reinterpret_cast<const unsigned char*>(QCoreApplication::instance()->property(property).value<quintptr>());
    if (bytes == nullptr)
        return std::nullopt;
    return SecureKey::copyOf(bytes);
}

namespace {
// Each entry is 40 bytes: entry i starts at i * 40, and its key starts at i * 40 + 8.
constexpr std::size_t kEntry = 8 + SecureKey::Size;
}

KeyRing::KeyRing(std::size_t capacity)
    : capacity_(capacity)
{
    ensureSodium();
    // At least one entry's worth of memory is allocated, so a zero capacity still gets a block.
    // append still throws in that case, because size_ >= capacity_.
    bytes_ = static_cast<unsigned char*>(sodium_malloc(std::max<std::size_t>(capacity, 1) * kEntry));
    if (bytes_ == nullptr)
        throw std::bad_alloc();
}

KeyRing::KeyRing(KeyRing&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr))
    , capacity_(std::exchange(other.capacity_, 0))
    , size_(std::exchange(other.size_, 0))
{}

KeyRing& KeyRing::operator=(KeyRing&& other) noexcept
{
    if (this != &other) {
        sodium_free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

KeyRing::~KeyRing()
{
    sodium_free(bytes_); // wipes before it releases; null is fine
}

unsigned char* KeyRing::append(qint64 userId)
{
    if (size_ >= capacity_)
        throw std::length_error("key ring full");
    unsigned char* entry = bytes_ + size_ * kEntry;
    qToLittleEndian<qint64>(userId, entry);
    ++size_;
    return entry + 8;
}

void KeyRing::add(qint64 userId, const SecureKey& key)
{
    std::memcpy(append(userId), key.data(), SecureKey::Size);
}

qint64 KeyRing::userIdAt(std::size_t i) const
{
    return qFromLittleEndian<qint64>(bytes_ + i * kEntry);
}

void KeyRing::keyAt(std::size_t i, SecureKey& into) const
{
    if (into.isNull())
        into = SecureKey::allocate();
    std::memcpy(into.data(), bytes_ + i * kEntry + 8, SecureKey::Size);
}

// The property holds the address of the ring object itself, which stays put for the loan.
KeyRingLoan::KeyRingLoan(const char* property, const KeyRing& ring)
    : property_(property)
{
    QCoreApplication::instance()->setProperty(property_, QVariant::fromValue(reinterpret_cast<quintptr>(&ring)));
}

KeyRingLoan::~KeyRingLoan()
{
    QCoreApplication::instance()->setProperty(property_, QVariant());
}

KeyRing borrowKeyRing(const char* property)
{
    const auto* lent =
        reinterpret_cast<const KeyRing*>(QCoreApplication::instance()->property(property).value<quintptr>());
    if (lent == nullptr || lent->size_ == 0)
        return {};
    // The capacity equals the lent size, so the copy starts out full and appending to it throws.
    // Only used entries are copied: 5 entries copy 200 bytes.
    KeyRing copy(lent->size_);
    std::memcpy(copy.bytes_, lent->bytes_, lent->size_ * kEntry);
    copy.size_ = lent->size_;
    return copy;
}

} // namespace dovrel
