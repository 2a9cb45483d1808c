#pragma once
// A module's stored results in a protected examinee database (DataProtection.h): encrypted with the examinee's data
// key, which the shell lends for the call (KeyHandOver.h); the module never asks for a password. Without a lent key
// the database has no password and the results are stored in the clear, as always.
//   ShowWind: the current examinee's key (ExamineeKeyProperty).
//   ExportToExcel, ResearchData: the database's key (DatabaseKeyProperty); each examinee's key is unwrapped from the
//   wrapped key readShellExaminees gives with the examinee.
//   ProtectResults: the keys of the examinees to convert (ExamineeKeysProperty).
// A value's associated data names its place: the module's store ("Quindar"), its table and column, and the ID_USER.

#include "FieldCipher.h"
#include "KeyHandOver.h"
#include "SecureKey.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace dovrel {

class ResultProtection {
public:
    // Takes whichever key the shell lent for this call.
    explicit ResultProtection(QString store);
    ResultProtection(ResultProtection&&) noexcept = default;
    ResultProtection& operator=(ResultProtection&&) noexcept = default;

    // Whether the examinee's database is protected (a key was lent).
    bool active() const { return !examineeKey_.isNull() || !databaseKey_.isNull(); }
    // The examinee whose values follow. With the database's key, `wrappedKey` (ShellExaminee::wrappedKey) is
    // unwrapped with it (DamagedValue when it does not), and an examinee whose key was not given cannot be read;
    // with the examinee's own key (ShowWind) the wrapped key is not needed.
    void setExaminee(int userId, QStringView wrappedKey = {});

    // A value to store: encrypted when active, the text itself when not. An empty value stays empty.
    QString seal(const QString& table, const QString& column, const QString& value) const;
    // A stored value: decrypted when active (DamagedValue when it does not decrypt at its place, a clear text
    // included), as stored when not.
    QString open(const QString& table, const QString& column, const QString& stored) const;

private:
    FieldPlace place(const QString& table, const QString& column) const { return {store_, table, column, userId_}; }
    void requireKey(const FieldPlace& place) const;
    QString store_;
    SecureKey databaseKey_;
    SecureKey examineeKey_;
    int userId_ = 0;
    int keyUserId_ = 0; // whose key examineeKey_ holds, with the database's key
};

// A stored value of a module brought into the asked form with the examinee's key, for ProtectResults: protecting,
// a clear value is encrypted and one that decrypts already is left; unprotecting, one that decrypts is decrypted
// and any other left as it is. An empty value stays empty. So a conversion can run again over its own output.
QString convertStoredValue(const SecureKey& key, const FieldPlace& place, const QString& stored, bool protect);

class Connection;

// The conversion for ProtectResults of a module whose protected results are `columns` of `table`, keyed by the
// examinee's ID_USER in `idColumn`: every row of the lent examinees, in one write transaction.
void convertResultColumns(Connection& db, const QString& store, const QString& table, const QString& idColumn,
                          const QStringList& columns, const KeyRing& keys, bool protect);

// The module's side of ProtectResults (ManParams.h): `convert(keys, protect)` with the keys the shell lent, in one
// transaction of the module's own. A failure gives 0, and no exception crosses into the shell.
uint8_t answerProtectResults(uint8_t protect, const std::function<void(const KeyRing& keys, bool protect)>& convert);

} // namespace dovrel
