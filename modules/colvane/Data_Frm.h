#pragma once
// The module's data module: the current examinee of a ShowWind call, the module database
// (DB/Colvane/user.db with the answer table "User", DB/Colvane/content.db attached read-only with "Interpret")
// and, for the all-examinees export, the shell database DB/Dovrel.db read-only.
// Every statement of the module is here; failures are thrown (DbError, DataFormatError), never shown.

#include "Database.h"
#include "Errors.h"
#include "ManParams.h"
#include "ModuleDatabase.h"
#include "ModuleExaminee.h"
#include "ModuleProtection.h"
#include "ShellExaminees.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace dovrel::colvane {

// The two stored colour rows of an examinee, as stored (texts "2/4/3/1/5/6/0/7").
struct StoredRows {
    QString first;
    QString second;
};

class TColvane_Data : public dovrel::ModuleExaminee {
public:
    // Opens the module database, creating or bringing the answer table up to date.
    // Throws FolderMissing when DB/Colvane is missing: the module then goes no further.
    TColvane_Data();
    ~TColvane_Data();
    TColvane_Data(const TColvane_Data&) = delete;
    TColvane_Data& operator=(const TColvane_Data&) = delete;

    // The examinee of the ShowWind call is the ModuleExaminee part; ResultStored: a ranking was stored.

    // The examinee's stored rows; nothing when no row is stored. In a protected database they are stored
    // encrypted with the examinee's key, which the shell lends: ShowWind's examinee's own, or in an export the one
    // unwrapped from the examinee's row of the shell database (the second form). DamagedValue when they do not
    // decrypt.
    std::optional<StoredRows> findUser(int userId);
    std::optional<StoredRows> findUser(const ShellExaminee& examinee);
    // Stores both rows of an examinee in one transaction, replacing what was stored.
    void storeAnswers(int userId, const QString& first, const QString& second);
    // Records that the current examinee's ranking was stored today.
    void markResultStored();

    // The first interpretation paragraph of a function group and colour pair; empty when there is none.
    QString findInterpret(QChar code, int a, int b);
    // Whether the content is the shipped demonstration set (reports and research data say so).
    bool demonstrationContent();

    // The examinees of examinee database idDb with a date of this test, in the shell database's order.
    // Throws FolderMissing when the DB folder is missing.
    static std::vector<ShellExaminee> testedExaminees(int idDb);

    static QString moduleFolder(); // <data folder>/DB/Colvane, with the answer database
    // The examinees with a stored ranking (a result the module shows), read without making or changing the module
    // database.
    static QSet<int> examineesWithResult();
    static constexpr int kSchemaVersion = 1;

    // ProtectResults: the lent examinees' rows encrypted or decrypted, in one transaction.
    static void protectResults(const KeyRing& keys, bool protect);

private:
    ModuleDatabase db_;
    ResultProtection protection_{QStringLiteral("Colvane")};
};

} // namespace dovrel::colvane
