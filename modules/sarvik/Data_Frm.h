#pragma once
// The data module of the inventory: the module database (DB/Sarvik/user.db with content.db attached read-only),
// the shell database for the all-examinees export (read-only), and the current examinee of the call.
// Every statement of the module is here; the layer throws and never shows a box.
#include "Database.h"
#include "Errors.h"
#include "ManParams.h"
#include "ModuleDatabase.h"
#include "ModuleExaminee.h"
#include "ModuleProtection.h"
#include "ShellExaminees.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace sarvik {

constexpr int ScaleCount = 13;
// A raw score counts statements (fewer than a thousand in any form of the inventory) or is typed with two digits:
// a stored score beyond this is damage.
constexpr int RawScoreMax = 999;
// Thirteen values in scale order: L, F, K, Hs, D, Hy, Pd, Mf, Pa, Pt, Sc, Ma, Si.
using Scores = std::array<int, ScaleCount>;

// The raw-score columns of the answer table, in scale order (positions 4 to 16).
extern const std::array<const char*, ScaleCount> ScaleNames;

// The examinee's row of the answer table.
struct UserRow {
    int manId = 0;
    QString answer;      // one "+" or "-" per item in item order; shorter after an interrupted administration
    bool notEnd = false; // true: the row holds a complete result
    Scores raw{};        // an empty column reads as 0
    // Why stored values cannot be used (the first damaged one, told in the module's words); empty when sound.
    QString answerDamage = {}; // the answer string: a character other than "+" and "-"
    QString scoreDamage = {};  // the raw scores or the completion mark: not a whole number in range
};

// One statement of the item table.
struct Item {
    int number = 0;
    QString questionM; // shown when the examinee's sex is not "Ж"
    QString questionF; // shown when it is "Ж"
};

// A scoring key column of the item table: per item the one character that scores a point (a null character where
// the item does not belong to the scale, or the stored value is not one character).
struct KeyColumn {
    enum Target { MfForMen = -2, MfForWomen = -3 };
    QString name;
    int target = 0; // index of the raw-score column, or MfForMen / MfForWomen
    std::vector<QChar> perItem;
};

// A norm table: rows of Num and the T-scores of the 13 scales, ascending by Num.
using NormRow = std::array<int, ScaleCount + 1>;
using NormTable = std::vector<NormRow>;

class TSarvik_Data : public dovrel::ModuleExaminee {
public:
    // Opens DB/Sarvik/user.db (creating the answer table on first use) with content.db attached read-only.
    // Throws dovrel::FolderMissing when DB/Sarvik/ does not exist, DbError when user.db was made by a newer program.
    TSarvik_Data();
    ~TSarvik_Data();
    TSarvik_Data(const TSarvik_Data&) = delete;
    TSarvik_Data& operator=(const TSarvik_Data&) = delete;

    // The current examinee is the ModuleExaminee part; ResultStored is set whenever a complete result is stored
    // during the call and never reset.
    // A complete result was stored: the call's result becomes 1, and the examinee counts as tested today
    // (the date the shell will stamp), so the results show the date of the results they show.
    void markResultStored();
    // An on-screen administration was closed unfinished.
    void markInterrupted();

    // Content, read once per data module.
    const std::vector<Item>& items();
    int itemCount() { return static_cast<int>(items().size()); }
    const std::vector<KeyColumn>& keys();
    // "Cor_man" for the sex "М", "Cor_woman" for any other value.
    const NormTable& norms(const QString& sex);
    // Whether the content is the shipped demonstration set (reports and research data say so).
    bool demonstrationContent();

    // The answer table. A damaged value does not throw here, so the entry windows can still replace it: it is told
    // in the row (the answers then as stored, a damaged score as 0), and scoring refuses what is damaged.
    // In a protected database the answers and raw scores are stored encrypted with the examinee's key, which the
    // shell lends: ShowWind's examinee's own, or in an export the one unwrapped from the examinee's row of the shell
    // database (useExaminee before reading that examinee). A value that does not decrypt throws DamagedValue.
    std::optional<UserRow> findUser(int manId);
    void useExaminee(const dovrel::ShellExaminee& examinee);
    // ProtectResults: the lent examinees' rows encrypted or decrypted, in one transaction.
    static void protectResults(const dovrel::KeyRing& keys, bool protect);
    // Stores the answers of an on-screen administration (complete or not); the raw scores stay as they are.
    void storeAnswers(int manId, const QString& answer, bool complete);
    // Stores a complete answer string with its counted raw scores as one change.
    void storeScoredAnswers(int manId, const QString& answer, const Scores& raw);
    // Replaces the raw scores of an existing row (a re-count of its stored answers).
    void storeCountedScores(int manId, const Scores& raw);
    // Stores typed raw scores as a complete result; a new row gets an empty answer string.
    void storeTypedScores(int manId, const Scores& raw);

    // The examinees whose row holds a complete result (NotEnd set), read without making or changing the module
    // database.
    static QSet<int> examineesWithResult();

    // Every examinee of an examinee database in the order of their ids, with the first module date column (the
    // seventh of USER) whatever its name. A damaged age or sex throws DataFormatError naming the examinee.
    static std::vector<dovrel::ShellExaminee> examineesOf(int idDb);

private:
    // The columns one write sets; what is absent stays as it is (a new row: empty answer string, no scores).
    struct RowChange {
        std::optional<QString> answer;
        std::optional<bool> complete;
        std::optional<Scores> raw;
    };
    void loadItems();
    // One transaction: updates the examinee's row, or appends it when there is none.
    void writeRow(int manId, const RowChange& change);

    dovrel::ModuleDatabase db_;
    dovrel::ResultProtection protection_{QStringLiteral("Sarvik")};
    std::optional<std::vector<Item>> items_;
    std::vector<KeyColumn> keys_;
    std::optional<NormTable> menNorms_;
    std::optional<NormTable> womenNorms_;
};

} // namespace sarvik
