#pragma once
// A 32-byte secret key in memory that the rest of the program never sees: libsodium's guarded allocation
// (sodium_malloc: guard pages around it, locked against swapping where the system allows, wiped and released by
// sodium_free). A key moves but is never copied, and nothing turns it into a QByteArray, QString or std::string;
// the cryptographic calls read its bytes through data(). Comparison runs in constant time.

#include <cstddef>

namespace dovrel {

class SecureKey {
public:
    static constexpr std::size_t Size = 32;

    // A fresh key from the system's random source.
    static SecureKey random();
    // Fresh random bytes in this key's memory (allocated when null). A guarded allocation costs tens of
    // microseconds (system calls for the guard pages and the lock): making keys for many examinees reuses one.
    void randomize();
    // A key holding a copy of `Size` bytes (a key another part of the process lent, see KeyHandOver.h).
    static SecureKey copyOf(const unsigned char* bytes);
    // Guarded memory not yet filled: the derivation and unwrapping functions write into it.
    static SecureKey allocate();

    SecureKey() = default; // null: holds no memory
    SecureKey(SecureKey&& other) noexcept;
    SecureKey& operator=(SecureKey&& other) noexcept;
    SecureKey(const SecureKey&) = delete;
    SecureKey& operator=(const SecureKey&) = delete;
    ~SecureKey();

    bool isNull() const { return bytes_ == nullptr; }
    const unsigned char* data() const { return bytes_; }
    unsigned char* data() { return bytes_; }

    // Constant time; null keys are equal only to each other.
    friend bool operator==(const SecureKey& a, const SecureKey& b);

private:
    explicit SecureKey(unsigned char* bytes)
        : bytes_(bytes)
    {}
    unsigned char* bytes_ = nullptr;
};

// libsodium set up before any of its calls (idempotent; throws dovrel::Error when the library cannot start).
void ensureSodium();

} // namespace dovrel
