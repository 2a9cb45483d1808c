/*
 * Reads the examinees of one examinee database from the shell's USER table through a read-only
 * connection. readShellExaminees first picks the date column, by the given name or as the first
 * module column. It then selects every column plus the date and, when a database key is lent and
 * USER has DATA_KEY, the data key, both added at the end. In a protected database, each particular
 * is decrypted with the examinee's unwrapped key; in a clear one it is typed from the stored
 * column. Age and sex are checked in both cases.
 */
#include "ShellExaminees.h"

#include "DataServer.h"
#include "Database.h"
#include "FieldCipher.h"
#include "KeyHandOver.h"
#include "ModuleDatabase.h"
#include "ModuleExaminee.h"
#include "ProgramFolder.h"
#include "RuDate.h"
#include "StoredValue.h"

namespace dovrel {

namespace {

// Integer and float are tested before NULL, and anything else is taken as text through columnText.
CellValue cellOf(const Column& c)
{
    if (c.isInteger())
        return static_cast<qint64>(c.getInt64());
    if (c.isFloat())
        return c.getDouble();
    if (c.isNull())
        return std::monostate{};
    return columnText(c);
}

} // namespace

// Stored ISO text that parses becomes a date; other non-empty text is kept as it is; empty text
// becomes an empty cell.
CellValue ShellExaminee::testDateCell() const
{
    const QDate date = fromIsoDate(testDate);
    if (date.isValid())
        return date;
    if (!testDate.isEmpty())
        return testDate;
    return std::monostate{};
}

std::vector<ShellExaminee> readShellExaminees(int idDb, const ShellDateColumn& column)
{
    requireDbFolder();
    const auto connection = openShellDatabase(Connection::Mode::ReadOnly);
    Connection& shell = *connection;
    // USER's column names serve both to check the named date column and to find the first module
    // date column.
    const QStringList columns = shell.columns(QStringLiteral("USER"));
    QString date;
    if (!column.name.isEmpty()) {
        if (!columns.contains(column.name, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("В базе данных испытуемых нет столбца %1: модуль не указан в списке модулей "
                                         "Dovrel_Mod.ini.")
                              .arg(column.name));
        date = quoteIdentifier(column.name);
    } else {
        // The first module date column: the seventh, or the eighth where the examinees' data keys came before
        // the modules (a file made with encryption at rest from the start).
        for (qsizetype i = 6; i < columns.size() && date.isEmpty(); ++i)
            if (columns[i].compare(QStringLiteral("DATA_KEY"), Qt::CaseInsensitive) != 0)
                date = quoteIdentifier(columns[i]);
    }
    // The particulars by position (FIO, AGE, SEX, GROUP follow ID_USER and ID_DBUSER), the date by name.
    const std::optional<SecureKey> databaseKey = borrowKey(DatabaseKeyProperty);
    const bool withKeys = databaseKey && columns.contains(QStringLiteral("DATA_KEY"), Qt::CaseInsensitive);
    // The date and DATA_KEY are added after *, so they are the last columns whatever USER holds.
    // With 8 columns and both added, the key is column 9 and the date column 8, counting from 0.
    QString sql = QStringLiteral("SELECT *%1%2 FROM \"USER\" WHERE ID_DBUSER = ?")
                      .arg(date.isEmpty() ? QString() : QStringLiteral(", ") + date,
                           withKeys ? QStringLiteral(", DATA_KEY") : QString());
    // The tested-only filter applies only when a date column was found.
    if (column.testedOnly && !date.isEmpty())
        sql += QStringLiteral(" AND %1 IS NOT NULL").arg(date);
    auto q = shell.prepare(sql + QStringLiteral(" ORDER BY ID_USER"));
    q.bind(1, idDb);
    const int keyAt = withKeys ? q.getColumnCount() - 1 : -1;
    const int dateAt = date.isEmpty() ? -1 : q.getColumnCount() - 1 - (withKeys ? 1 : 0);
    std::vector<ShellExaminee> out;
    // unwrapExamineeKey refills dataKey for each row.
    SecureKey dataKey; // one guarded allocation for all examinees
    while (q.executeStep()) {
        ShellExaminee e;
        e.id = q.getColumn(0).getInt();
        if (withKeys) {
            e.wrappedKey = columnText(q.getColumn(keyAt));
            unwrapExamineeKey(*databaseKey, e.id, e.wrappedKey, dataKey);
            // An empty stored value stays empty. Any other value is decrypted with the program,
            // table and column names and the examinee's id passed as its context.
            const auto clear = [&](int index, const char* column) {
                const QString stored = columnText(q.getColumn(index));
                return stored.isEmpty() ? stored
                                        : decryptText(dataKey,
                                                      {QStringLiteral("Dovrel"), QStringLiteral("USER"),
                                                       QString::fromLatin1(column), e.id},
                                                      stored);
            };
            e.fioText = clear(2, "FIO");
            e.fio = e.fioText.isEmpty() ? CellValue() : CellValue(e.fioText);
            // AGE must fall between kMinExamineeAge and kMaxExamineeAge. A failure is rethrown
            // naming an excerpt of the examinee's FIO.
            try {
                const auto years = storedInteger(clear(3, "AGE"), kMinExamineeAge, kMaxExamineeAge);
                e.ageValue = years ? std::optional<int>(int(*years)) : std::nullopt;
            } catch (const DataFormatError& error) {
                throw DataFormatError(QStringLiteral("Возраст тестируемого «%1» в базе данных повреждён: %2.")
                                          .arg(excerpt(e.fioText), error.message()));
            }
            e.sexText = clear(4, "SEX");
            e.sex = e.sexText.isEmpty() ? CellValue() : CellValue(e.sexText);
            const QString group = clear(5, "GROUP");
            e.group = group.isEmpty() ? CellValue() : CellValue(group);
        } else {
            e.fio = cellOf(q.getColumn(2));
            e.fioText = columnText(q.getColumn(2));
            e.ageValue = examineeAge(q.getColumn(3), e.fioText);
            e.sex = cellOf(q.getColumn(4));
            e.sexText = columnText(q.getColumn(4));
            e.group = cellOf(q.getColumn(5));
        }
        // Both branches leave the typed age to be derived from ageValue, and sex to be checked on
        // its text.
        e.age = e.ageValue ? CellValue(qint64(*e.ageValue)) : CellValue();
        checkExamineeSex(e.fioText, e.sexText);
        // The date is kept as stored text; testDateCell parses it later.
        if (dateAt >= 0)
            e.testDate = columnText(q.getColumn(dateAt));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace dovrel
