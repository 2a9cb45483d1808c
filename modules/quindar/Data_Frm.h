#pragma once
// The module's data module: the examinee of the current call and every access to the module database
// (DB/Quindar/user.db with DB/Quindar/content.db attached read-only) and, for the all-examinees export, to the
// shell database (DB/Dovrel.db, read-only). Failures of the engine are thrown as dovrel::DbError.

#include "Calc_Unit.h"

#include "ModuleDatabase.h"
#include "ModuleExaminee.h"
#include "ModuleProtection.h"
#include "ShellExaminees.h"
#include "ToExcel.h"

#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quindar {

// One statement with its three alternatives in the chosen form.
struct Question {
    QString statement;
    std::array<QString, 3> answers;
};

class TQuindar_Data : public dovrel::ModuleExaminee {
public:
    // <data folder>/DB/Quindar: the answer database lives here (the content database stays in the program folder).
    static QString moduleFolder();
    // The examinees whose row holds answers or raw scores (a result the module shows), read without making or
    // changing the module database.
    static QSet<int> examineesWithResult();

    // Opens the module database: user.db, made with its table on first use and migrated to the current version,
    // with content.db attached read-only. Throws dovrel::FolderMissing when DB/Quindar is missing.
    TQuindar_Data();
    ~TQuindar_Data();
    TQuindar_Data(const TQuindar_Data&) = delete;
    TQuindar_Data& operator=(const TQuindar_Data&) = delete;

    // The examinee of the current call (TestDate becomes today's date once a result was stored in this call).

    // Marks that a result was stored in this call: the shell then stamps today's date.
    void markResultStored();

    // The answer table.
    // In a protected database the answers and raw scores are stored encrypted with the examinee's key, which the
    // shell lends: ShowWind's examinee's own, or in an export the one unwrapped from the examinee's row of the shell
    // database (the second form, and openRow). DamagedValue when they do not decrypt.
    std::optional<UserRow> findUser(int userId);
    std::optional<UserRow> findUser(const dovrel::ShellExaminee& examinee);
    // The whole answer table by User_ID, read at once: an all-examinees export looks up thousands of rows. The
    // values as stored: each row is read through openRow.
    QHash<int, UserRow> allUsers();
    UserRow openRow(const UserRow& stored, const dovrel::ShellExaminee& examinee);
    // ProtectResults: the lent examinees' rows encrypted or decrypted, in one transaction.
    static void protectResults(const dovrel::KeyRing& keys, bool protect);
    // Each is one transaction; the other stored value of the row stays as it was.
    void storeAnswers(int userId, const QString& answerString, int typeForm);
    void storeRawScores(int userId, const QString& rawScoreString);

    // The content tables. Questions in item order, texts of form 0 (A) or 1 (B).
    std::vector<Question> questions(int formIndex);
    // Keys, age groups and norm bands are read once per call: content is read-only, and the all-examinees export scores
    // thousands of examinees with them.
    const std::vector<KeyRow>& keys();
    std::vector<int> normGroups(const QString& sex, int age);
    const std::vector<Band>& normBands(int normGroup);
    const std::vector<Band>& normSecondBands();
    // Whether the content is the shipped demonstration set (reports and research data say so).
    bool demonstrationContent();

    // The examinees of examinee database idDb whose QUINDAR date is set, in the shell's table order.
    static std::vector<dovrel::ShellExaminee> testedExaminees(int idDb);

private:
    // A row of Ages; a NULL value (empty here) matches nothing.
    struct AgeGroup {
        int id = 0;
        std::optional<QString> sex;
        std::optional<int> ageMin;
        std::optional<int> ageMax;
    };
    dovrel::ModuleDatabase db_;
    dovrel::ResultProtection protection_{QStringLiteral("Quindar")};
    std::optional<std::vector<AgeGroup>> ages_;
    std::optional<std::vector<KeyRow>> keys_;
    std::map<int, std::vector<Band>> normBands_;
    std::optional<std::vector<Band>> normSecondBands_;
};

} // namespace quindar
