#include "ShellFixture.h"

#include "Database.h"
#include "ProgramFolder.h"
#include "RuDate.h"

namespace dovrel::test {

namespace {
QString shellDatabasePath()
{
    return dbFolder() + QStringLiteral("/Dovrel.db");
}
} // namespace

void createShellDatabase(const QStringList& moduleColumns)
{
    Connection db(shellDatabasePath(), Connection::Mode::Create);
    QString user = QStringLiteral("CREATE TABLE \"USER\" (ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, "
                                  "FIO TEXT, AGE INTEGER, SEX TEXT, \"GROUP\" TEXT");
    for (const QString& c : moduleColumns)
        user += QStringLiteral(", %1 DATE").arg(quoteIdentifier(c));
    user += QLatin1Char(')');
    db.exec(QStringLiteral("CREATE TABLE \"DB\" (ID_DB INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT)"));
    db.exec(user);
    db.exec(QStringLiteral("CREATE TABLE \"GROUP\" (ID_GROUP INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, "
                           "\"DESC\" TEXT)"));
}

int addExamineeDatabase(const QString& name)
{
    Connection db(shellDatabasePath(), Connection::Mode::ReadWrite);
    auto q = db.prepare(QStringLiteral("INSERT INTO \"DB\" (NAME, PASSWORD) VALUES (?, '') RETURNING ID_DB"));
    q.bind(1, name.toStdString());
    return static_cast<int>(q.execReturning());
}

int addExaminee(const ExamineeRow& row)
{
    Connection db(shellDatabasePath(), Connection::Mode::ReadWrite);
    QStringList cols{QStringLiteral("ID_DBUSER"), QStringLiteral("FIO"), QStringLiteral("AGE"), QStringLiteral("SEX"),
                     QStringLiteral("\"GROUP\"")};
    for (auto it = row.dates.begin(); it != row.dates.end(); ++it)
        cols << quoteIdentifier(it.key());
    auto q = db.prepare(QStringLiteral("INSERT INTO \"USER\" (%1) VALUES (%2) RETURNING ID_USER")
                            .arg(cols.join(QStringLiteral(", ")),
                                 QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    q.bind(1, row.dbId);
    bindText(q, 2, row.fio);
    q.bind(3, row.age);
    bindText(q, 4, row.sex);
    bindText(q, 5, row.group.isEmpty() ? QString() : row.group);
    int i = 6;
    for (auto it = row.dates.begin(); it != row.dates.end(); ++it)
        bindText(q, i++, isoDate(it.value()));
    return static_cast<int>(q.execReturning());
}

void damageStoredValue(const QString& database, const QString& table, const QString& column, const QString& key,
                       int id, const QString& sqlValue)
{
    Connection db(database, Connection::Mode::ReadWrite);
    auto q = db.prepare(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = ?")
                            .arg(quoteIdentifier(table), quoteIdentifier(column), sqlValue, quoteIdentifier(key)));
    q.bind(1, id);
    if (q.exec() != 1)
        throw DbError(QStringLiteral("no row %1 in %2").arg(id).arg(table));
}

void damageExaminee(int idUser, const QString& column, const QString& sqlValue)
{
    damageStoredValue(shellDatabasePath(), QStringLiteral("USER"), column, QStringLiteral("ID_USER"), idUser,
                      sqlValue);
}

} // namespace dovrel::test
