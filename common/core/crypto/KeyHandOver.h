#pragma once
// How the shell lends a key to a module for one call of its export, through an application property like the
// other values the shell hands modules: the property holds the address of the key's guarded bytes while the loan
// lasts, and the module takes a copy into guarded memory of its own, which it releases (wiped) before it returns.
// No property, no key: the open database has no password and its values are stored in the clear.

#include "ManParams.h"
#include "SecureKey.h"

#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace dovrel {

// The properties are ExamineeKeyProperty (the current examinee's key, ShowWind) and DatabaseKeyProperty (the open
// database's key, ExportToExcel, which unwraps each examinee's data key with it), named in ManParams.h.

// Lends `key` under `property` of the application object until destroyed; the key must outlive the loan.
class KeyLoan {
public:
    KeyLoan(const char* property, const SecureKey& key);
    ~KeyLoan();
    KeyLoan(const KeyLoan&) = delete;
    KeyLoan& operator=(const KeyLoan&) = delete;

private:
    const char* property_;
};

// A copy of the key lent under `property`, or nothing when none is lent.
std::optional<SecureKey> borrowKey(const char* property);

// The data keys of several examinees in one guarded allocation (ID_USER and key per entry): what the shell lends a
// module that converts those examinees' results (ProtectResults, ManParams.h), and what its clipboard keeps of
// examinees cut from a protected database. One allocation, however many examinees: guarded pages per key would
// cost tens of microseconds and a locked page each.
class KeyRing {
public:
    KeyRing() = default;
    explicit KeyRing(std::size_t capacity);
    KeyRing(KeyRing&& other) noexcept;
    KeyRing& operator=(KeyRing&& other) noexcept;
    KeyRing(const KeyRing&) = delete;
    KeyRing& operator=(const KeyRing&) = delete;
    ~KeyRing();

    std::size_t size() const { return size_; }
    // Appends an entry (the capacity must allow it) and gives its key's memory to fill; `add` copies a key.
    unsigned char* append(qint64 userId);
    void add(qint64 userId, const SecureKey& key);
    qint64 userIdAt(std::size_t i) const;
    // The key of entry i copied into `into` (its guarded memory reused when it holds some).
    void keyAt(std::size_t i, SecureKey& into) const;

private:
    friend class KeyRingLoan;
    friend KeyRing borrowKeyRing(const char* property);
    unsigned char* bytes_ = nullptr; // capacity entries of 8 bytes ID_USER (little-endian) and 32 bytes key
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Lends a ring under `property` (ExamineeKeysProperty: the address of the ring) until destroyed; the ring must
// outlive the loan.
class KeyRingLoan {
public:
    KeyRingLoan(const char* property, const KeyRing& ring);
    ~KeyRingLoan();
    KeyRingLoan(const KeyRingLoan&) = delete;
    KeyRingLoan& operator=(const KeyRingLoan&) = delete;

private:
    const char* property_;
};

// A copy of the ring lent under `property`; an empty ring when none is lent.
KeyRing borrowKeyRing(const char* property);

} // namespace dovrel
