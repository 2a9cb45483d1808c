#pragma once
// The shell database as a module's all-examinees export reads it: the examinees of one examinee database, through
// a read-only connection of the module's own to DB/Dovrel.db. Modules never write the shell database.

#include "ToExcel.h"

#include <QString>

#include <optional>
#include <vector>

namespace dovrel {

// An examinee row of USER: ID_USER, then FIO, AGE, SEX, GROUP (the third to sixth columns, by position) and the
// module's date column.
struct ShellExaminee {
    int id = 0;
    CellValue fio, age, sex, group; // as stored, numbers typed, NULL empty (AGE checked as the editor takes it)
    QString fioText;                // FIO as text, for messages
    QString sexText;                // SEX as text, checked: norms and keys are chosen by it
    std::optional<int> ageValue;    // AGE, nothing when none is stored
    QString testDate;               // the date column as stored: ISO text, empty when none
    QString wrappedKey;             // in a protected database, the examinee's data key wrapped by the database's
                                    // (ResultProtection::setExaminee); empty in a clear one

    // The date for a sheet: a date when the stored text is one, else the text itself, empty when none.
    CellValue testDateCell() const;
};

// Which date column goes with each examinee, and which examinees are read.
struct ShellDateColumn {
    // The module's date column by name ("QUINDAR"); empty: the first module date column, the seventh of USER,
    // whatever its name.
    QString name;
    // Only the examinees whose date is set (the module's tested examinees), else all of them.
    bool testedOnly = true;
};

// The examinees of examinee database idDb in the order of ID_USER. Throws FolderMissing when the DB folder is
// missing, DbError when USER lacks the named column (the module is not in Dovrel_Mod.ini), DataFormatError naming
// the examinee for a damaged AGE or SEX. In a protected database (the shell lends its key for the call) FIO, AGE,
// SEX and GROUP are decrypted (DamagedValue when they do not decrypt).
std::vector<ShellExaminee> readShellExaminees(int idDb, const ShellDateColumn& column);

} // namespace dovrel
