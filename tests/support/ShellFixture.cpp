/*
 * Builds and fills the shell database that module tests read, and reaches module answer databases,
 * either as local files or, when a data server runs, as its schemas. open maps a file to a schema:
 * Dovrel.db to the shell's, any other file to the module named by its folder. The insert helpers
 * bind their values and return the new keys. damageStoredValue writes a raw SQL expression into
 * one stored row.
 */
#include "ShellFixture.h"

#include "DataServer.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "RuDate.h"

#include <QDir>
#include <QFileInfo>

namespace dovrel::test {

namespace {
QString shellDatabasePath()
{
    return dbFolder() + QStringLiteral("/Dovrel.db");
}

// A database named by its file: in the server run, the schema that stands for it (the shell's for Dovrel.db, the
// module's for <Module>/user.db).
std::unique_ptr<Connection> open(const QString& file, Connection::Mode mode)
{
    if (!dataServer())
        return std::make_unique<Connection>(file, mode);
    if (QFileInfo(file).fileName() == QLatin1String("Dovrel.db"))
        return openShellDatabase(mode);
    // For "DB/Quindar/user.db" the folder name gives the module "Quindar".
    return openModuleDatabase(QFileInfo(file).dir().dirName(), mode);
}
} // namespace

void createShellDatabase(const QStringList& moduleColumns)
{
    const auto connection = open(shellDatabasePath(), Connection::Mode::Create);
    Connection& db = *connection;
    // The key column type comes from the connection, so the same DDL fits a file or a server.
    const QString key = db.autoIncrementKey();
    QString user = QStringLiteral("CREATE TABLE \"USER\" (ID_USER %1, ID_DBUSER INTEGER, "
                                  "FIO TEXT, AGE INTEGER, SEX TEXT, \"GROUP\" TEXT")
                       .arg(key);
    for (const QString& c : moduleColumns)
        user += QStringLiteral(", %1 DATE").arg(quoteIdentifier(c));
    user += QLatin1Char(')');
    db.exec(QStringLiteral("CREATE TABLE \"DB\" (ID_DB %1, NAME TEXT, PASSWORD TEXT)").arg(key));
    db.exec(user);
    db.exec(QStringLiteral("CREATE TABLE \"GROUP\" (ID_GROUP %1, NAME TEXT NOT NULL, \"DESC\" TEXT)").arg(key));
}

int addExamineeDatabase(const QString& name)
{
    const auto db = open(shellDatabasePath(), Connection::Mode::ReadWrite);
    auto q = db->prepare(QStringLiteral("INSERT INTO \"DB\" (NAME, PASSWORD) VALUES (?, '') RETURNING ID_DB"));
    q.bind(1, name.toStdString());
    return static_cast<int>(q.execReturning());
}

int addExaminee(const ExamineeRow& row)
{
    const auto db = open(shellDatabasePath(), Connection::Mode::ReadWrite);
    QStringList cols{QStringLiteral("ID_DBUSER"), QStringLiteral("FIO"), QStringLiteral("AGE"), QStringLiteral("SEX"),
                     QStringLiteral("\"GROUP\"")};
    // QMap iterates in key order and both loops use that order, so the date placeholders line up:
    // dates for COLVANE and QUINDAR go to parameters 6 and 7.
    for (auto it = row.dates.begin(); it != row.dates.end(); ++it)
        cols << quoteIdentifier(it.key());
    auto q = db->prepare(QStringLiteral("INSERT INTO \"USER\" (%1) VALUES (%2) RETURNING ID_USER")
                             .arg(cols.join(QStringLiteral(", ")),
                                  QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    q.bind(1, row.dbId);
    bindText(q, 2, row.fio);
    q.bind(3, row.age);
    bindText(q, 4, row.sex);
    // An empty group becomes a null QString, so empty and null groups bind alike.
    bindText(q, 5, row.group.isEmpty() ? QString() : row.group);
    int i = 6;
    for (auto it = row.dates.begin(); it != row.dates.end(); ++it)
        bindText(q, i++, isoDate(it.value()));
    return static_cast<int>(q.execReturning());
}

std::unique_ptr<Connection> openAnswers(const QString& module, Connection::Mode mode)
{
    return openModuleDatabase(module, mode);
}

bool answersMade(const QString& module)
{
    // Without a server, the file's existence decides; on a server, the user_version table in the
    // module's schema does.
    if (!dataServer())
        return QFileInfo::exists(userDatabasePath(module));
    return openModuleDatabase(module, Connection::Mode::ReadOnly)->tableExists(QStringLiteral("user_version"));
}

void damageStoredValue(const QString& database, const QString& table, const QString& column, const QString& key, int id,
                       const QString& sqlValue)
{
    const auto db = open(database, Connection::Mode::ReadWrite);
    // The columns as the database declares them (a server folds unquoted names to lower case).
    const QStringList columns = db->columns(table);
    // Returns the column's declared spelling when it matches ignoring case, e.g. "fio" gives
    // "FIO"; an unknown name is used as given.
    const auto declared = [&](const QString& name) {
        for (const QString& c : columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return name;
    };
    auto q = db->prepare(
        QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = ?")
            .arg(quoteIdentifier(table), quoteIdentifier(declared(column)), sqlValue, quoteIdentifier(declared(key))));
    q.bind(1, id);
    // Anything but exactly one changed row, as exec reports it, throws.
    if (q.exec() != 1)
        throw DbError(QStringLiteral("no row %1 in %2").arg(id).arg(table));
}

void damageExaminee(int idUser, const QString& column, const QString& sqlValue)
{
    damageStoredValue(shellDatabasePath(), QStringLiteral("USER"), column, QStringLiteral("ID_USER"), idUser, sqlValue);
}

} // namespace dovrel::test
