#pragma once
// A shell database for module tests, with the shell's tables as the shell creates them:
//   "DB"(ID_DB INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, PASSWORD TEXT)
//   "USER"(ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, ID_DBUSER INTEGER, FIO TEXT, AGE INTEGER, SEX TEXT,
//          "GROUP" TEXT, then one DATE column per module, dates as ISO text)
//   "GROUP"(ID_GROUP INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, "DESC" TEXT)
#include "Database.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace dovrel::test {

struct ExamineeRow {
    int dbId = 1;
    QString fio;
    int age = 30;
    QString sex = QStringLiteral("М");
    QString group;              // null/empty: no group
    QMap<QString, QDate> dates; // module column -> date of the last test
};

// Creates <programFolder>/DB/Dovrel.db with the shell tables and the given module date columns.
void createShellDatabase(const QStringList& moduleColumns = {QStringLiteral("QUINDAR"), QStringLiteral("COLVANE"),
                                                             QStringLiteral("SARVIK")});
// Adds an examinee database row; returns its ID_DB.
int addExamineeDatabase(const QString& name);
// Adds an examinee; returns its ID_USER.
int addExaminee(const ExamineeRow& row);

// A module's answer database as the module opens it (its folder name, "Quindar"): DB/<Module>/user.db, or the
// module's schema in the server run.
std::unique_ptr<Connection> openAnswers(const QString& module, Connection::Mode mode = Connection::Mode::ReadWrite);
// Whether the module has made its answer database: the file, or on a server its schema's tables.
bool answersMade(const QString& module);

// Damage as another tool could leave it: sets a column of row `id` (the row whose `key` column holds it) to an SQL
// expression, e.g. "'abc'", "30.7", "CAST(x'D09C00D096' AS TEXT)" (a text with a NUL inside). Throws when no row
// changes.
void damageStoredValue(const QString& database, const QString& table, const QString& column, const QString& key, int id,
                       const QString& sqlValue);
// The same for a column of an examinee in the shell database.
void damageExaminee(int idUser, const QString& column, const QString& sqlValue);

} // namespace dovrel::test
