/*
 * Stores each examinee's two rankings as one row of the "User" table, keyed by id. They are sealed
 * by protection_ on write and opened on read. Interpretation paragraphs are read from the content
 * database and the tested examinees from the shell. Every seal or open is preceded by
 * protection_.setExaminee for that examinee's id. Prepared statements come from db_ and are reset
 * once their row has been read.
 */
#include "Data_Frm.h"

#include "ContentInfo.h"

#include "Clock.h"
#include "DataServer.h"
#include "ProgramFolder.h"
#include "RuDate.h"

namespace dovrel::colvane {

QString TColvane_Data::moduleFolder()
{
    return ModuleDatabase::folder(QStringLiteral("Colvane"));
}

QSet<int> TColvane_Data::examineesWithResult()
{
    // Only rows with a non-empty FirstRow count as a stored result.
    return dovrel::examineesWithResult(QStringLiteral("Colvane"), QStringLiteral("User"),
                                       QStringLiteral("SELECT User_ID FROM \"User\" WHERE FirstRow <> ''"));
}

// CREATE TABLE IF NOT EXISTS lets the same callback run against a database that already has the
// table.
TColvane_Data::TColvane_Data()
    : db_(
          QStringLiteral("Colvane"), kSchemaVersion,
          [](Connection& db, int) {
              // One row per examinee, keyed by the shell's ID_USER. A protected ranking is longer ciphertext: a
              // server holds a column to its length, a file does not.
              db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"User\" (User_ID INTEGER PRIMARY KEY, "
                                     "FirstRow %1, SecondRow %1)")
                          .arg(db.onServer() ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(50)")));
          },
          // The rankings are stored without the content; only their interpretation reads it.
          ModuleDatabase::Content::WhenRead)
{}

TColvane_Data::~TColvane_Data() = default;

namespace {
const QString kTable = QStringLiteral("User");
const QString kFirst = QStringLiteral("FirstRow");
const QString kSecond = QStringLiteral("SecondRow");
} // namespace

std::optional<StoredRows> TColvane_Data::findUser(const ShellExaminee& examinee)
{
    // Hands the examinee's wrapped key to protection_, then looks the row up by id.
    protection_.setExaminee(examinee.id, examinee.wrappedKey);
    return findUser(examinee.id);
}

std::optional<StoredRows> TColvane_Data::findUser(int userId)
{
    auto& q = db_.statement(QStringLiteral("SELECT FirstRow, SecondRow FROM \"User\" WHERE User_ID = ?"));
    q.bind(1, userId);
    // No row gives nullopt, which tells a never-tested examinee apart from one whose stored text
    // is empty.
    if (!q.executeStep())
        return std::nullopt;
    StoredRows rows{columnText(q.getColumn(0)), columnText(q.getColumn(1))};
    q.reset(); // a statement left on a row would keep the database's read lock
    protection_.setExaminee(userId);
    rows.first = protection_.open(kTable, kFirst, rows.first);
    rows.second = protection_.open(kTable, kSecond, rows.second);
    return rows;
}

void TColvane_Data::protectResults(const KeyRing& keys, bool protect)
{
    // A module never called has no database, and so nothing to convert.
    if (!moduleDatabaseMayExist(QStringLiteral("Colvane")))
        return;
    // Runs as a static helper, so it opens its own instance to reach the database.
    TColvane_Data data;
    convertResultColumns(data.db_.connection(), QStringLiteral("Colvane"), kTable, QStringLiteral("User_ID"),
                         {kFirst, kSecond}, keys, protect);
}

void TColvane_Data::storeAnswers(int userId, const QString& plainFirst, const QString& plainSecond)
{
    protection_.setExaminee(userId);
    const QString first = protection_.seal(kTable, kFirst, plainFirst);
    const QString second = protection_.seal(kTable, kSecond, plainSecond);
    // Both texts are sealed before the transaction starts. The upsert adds a row or replaces both
    // columns of an existing one, so entering again overwrites the earlier rankings.
    WriteTransaction transaction(db_.connection());
    auto& upsert = db_.statement(QStringLiteral("INSERT INTO \"User\" (User_ID, FirstRow, SecondRow) VALUES (?, ?, ?) "
                                                "ON CONFLICT (User_ID) DO UPDATE SET FirstRow = excluded.FirstRow, "
                                                "SecondRow = excluded.SecondRow"));
    upsert.bind(1, userId);
    bindText(upsert, 2, first);
    bindText(upsert, 3, second);
    upsert.exec();
    transaction.commit();
}

void TColvane_Data::markResultStored()
{
    // Sets only fields in memory; ShowWind returns 1 to the shell when ResultStored is set.
    ResultStored = true;
    TestDate = longDate(today());
}

bool TColvane_Data::demonstrationContent()
{
    return isDemonstrationContent(db_.content());
}

QString TColvane_Data::findInterpret(QChar code, int a, int b)
{
    auto& q = db_.contentStatement(
        QStringLiteral("SELECT Interpret FROM content.Interpret "
                       "WHERE \"Group\" = ? AND First_Val = ? AND Second_Val = ? ORDER BY ID_Rec"));
    bindText(q, 1, QString(code));
    q.bind(2, a);
    q.bind(3, b);
    // When several rows match, ORDER BY ID_Rec makes the first one win; no match gives empty text.
    const QString text = q.executeStep() ? columnText(q.getColumn(0)) : QString();
    q.reset();
    return text;
}

std::vector<ShellExaminee> TColvane_Data::testedExaminees(int idDb)
{
    // Reads the shell's examinees under the "COLVANE" code for the given database id.
    return readShellExaminees(idDb, {QStringLiteral("COLVANE")});
}

} // namespace dovrel::colvane
