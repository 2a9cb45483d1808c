#include "Data_Frm.h"

#include "ContentInfo.h"

#include "Clock.h"
#include "ProgramFolder.h"
#include "RuDate.h"

namespace dovrel::colvane {

QString TColvane_Data::moduleFolder()
{
    return ModuleDatabase::folder(QStringLiteral("Colvane"));
}

QSet<int> TColvane_Data::examineesWithResult()
{
    return dovrel::examineesWithResult(QStringLiteral("Colvane"), QStringLiteral("User"),
                                       QStringLiteral("SELECT User_ID FROM \"User\" WHERE FirstRow <> ''"));
}

TColvane_Data::TColvane_Data()
    : db_(QStringLiteral("Colvane"), kSchemaVersion,
          [](Connection& db, int) {
              // One row per examinee, keyed by the shell's ID_USER.
              db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"User\" (User_ID INTEGER PRIMARY KEY, "
                                     "FirstRow VARCHAR(50), SecondRow VARCHAR(50))"));
          },
          // The rankings are stored without the content; only their interpretation reads it.
          ModuleDatabase::Content::WhenRead)
{
}

TColvane_Data::~TColvane_Data() = default;

std::optional<StoredRows> TColvane_Data::findUser(int userId)
{
    auto& q = db_.statement(QStringLiteral("SELECT FirstRow, SecondRow FROM \"User\" WHERE User_ID = ?"));
    q.bind(1, userId);
    if (!q.executeStep())
        return std::nullopt;
    StoredRows rows{columnText(q.getColumn(0)), columnText(q.getColumn(1))};
    q.reset(); // a statement left on a row would keep the database's read lock
    return rows;
}

void TColvane_Data::storeAnswers(int userId, const QString& first, const QString& second)
{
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
    ResultStored = true;
    TestDate = longDate(today());
}

bool TColvane_Data::demonstrationContent()
{
    return isDemonstrationContent(db_.content());
}

QString TColvane_Data::findInterpret(QChar code, int a, int b)
{
    auto& q = db_.contentStatement(QStringLiteral("SELECT Interpret FROM content.Interpret "
                                         "WHERE \"Group\" = ? AND First_Val = ? AND Second_Val = ? ORDER BY ID_Rec"));
    bindText(q, 1, QString(code));
    q.bind(2, a);
    q.bind(3, b);
    const QString text = q.executeStep() ? columnText(q.getColumn(0)) : QString();
    q.reset();
    return text;
}

std::vector<ShellExaminee> TColvane_Data::testedExaminees(int idDb)
{
    return readShellExaminees(idDb, {QStringLiteral("COLVANE")});
}

} // namespace dovrel::colvane
