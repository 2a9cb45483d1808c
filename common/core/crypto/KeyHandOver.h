#pragma once
// How the shell lends a key to a module for one call of its export, through an application property like the
// other values the shell hands modules: the property holds the address of the key's guarded bytes while the loan
// lasts, and the module takes a copy into guarded memory of its own, which it releases (wiped) before it returns.
// No property, no key: the open database has no password and its values are stored in the clear.

#include "ManParams.h"
#include "SecureKey.h"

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

} // namespace dovrel
