#include "QuindarFixture.h"

#include "ShellFixture.h"

#include "Data_Frm.h"
#include "Database.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quindar::test {

using dovrel::Connection;

std::vector<std::pair<int, Band>> fullNorm(int idAge)
{
    std::vector<std::pair<int, Band>> rows;
    for (int f = 1; f <= PrimaryCount; ++f)
        for (int low = 0; low <= 24; low += 3)
            rows.push_back({idAge, Band{f, low, low + 2, low / 3 + 1}});
    return rows;
}

std::vector<Band> fullNormSecond()
{
    std::vector<Band> rows;
    for (int j = 1; j <= SecondCount; ++j) {
        rows.push_back({j, -1000, 49, 3});
        rows.push_back({j, 50, 1000, 7});
    }
    return rows;
}

ContentTables plainContent()
{
    ContentTables t;
    t.ages = {{1, QStringLiteral("М"), 16, 120}, {2, QStringLiteral("Ж"), 16, 120}};
    t.norm = fullNorm(1);
    for (const auto& r : fullNorm(2))
        t.norm.push_back(r);
    t.normSecond = fullNormSecond();
    return t;
}

void writeContent(const ContentTables& t)
{
    const QString path = dovrel::contentDatabasePath(QStringLiteral("Quindar"));
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    Connection db(path, Connection::Mode::Create);
    db.exec(QStringLiteral(
        "CREATE TABLE Questions (ID_Question INTEGER PRIMARY KEY, Question_A TEXT, Answer_A_1 TEXT, Answer_A_2 TEXT, "
        "Answer_A_3 TEXT, Question_B TEXT, Answer_B_1 TEXT, Answer_B_2 TEXT, Answer_B_3 TEXT);"
        "CREATE TABLE Keys (ID_Key INTEGER PRIMARY KEY, ID_Question INTEGER, Factor INTEGER, Ball_two INTEGER, "
        "Ball_one INTEGER);"
        "CREATE TABLE Ages (ID_Age INTEGER PRIMARY KEY, Sex TEXT, Age_Min INTEGER, Age_Max INTEGER);"
        "CREATE TABLE Norm (ID_Norm INTEGER PRIMARY KEY, ID_Age INTEGER, Factor INTEGER, Mark_Min INTEGER, "
        "Mark_Max INTEGER, Sten INTEGER);"
        "CREATE TABLE NormSecond (ID_Norm INTEGER PRIMARY KEY, Factor INTEGER, Mark_Min INTEGER, Mark_Max INTEGER, "
        "Sten INTEGER);"
        "CREATE TABLE Factors (ID_Factor INTEGER PRIMARY KEY, Factor TEXT);"));
    dovrel::WriteTransaction tx(db);
    for (int n = 1; n <= t.questionCount; ++n) {
        auto q = db.prepare(QStringLiteral("INSERT INTO Questions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q.bind(1, n);
        int col = 2;
        for (const char* form : {"A", "B"}) {
            q.bind(col++, QStringLiteral("Утверждение %1 (%2)").arg(n).arg(QLatin1String(form)).toStdString());
            for (int a = 1; a <= 3; ++a)
                q.bind(col++, QStringLiteral("%1.%2 %3").arg(n).arg(a).arg(QLatin1String(form)).toStdString());
        }
        q.exec();
    }
    for (const KeyRow& k : t.keys) {
        auto q = db.prepare(QStringLiteral("INSERT INTO Keys (ID_Question, Factor, Ball_two, Ball_one) VALUES (?, ?, ?, ?)"));
        q.bind(1, k.question);
        q.bind(2, k.factor);
        q.bind(3, k.ballTwo);
        q.bind(4, k.ballOne);
        q.exec();
    }
    for (const AgeRow& a : t.ages) {
        auto q = db.prepare(QStringLiteral("INSERT INTO Ages VALUES (?, ?, ?, ?)"));
        q.bind(1, a.id);
        q.bind(2, a.sex.toStdString());
        q.bind(3, a.ageMin);
        q.bind(4, a.ageMax);
        q.exec();
    }
    for (const auto& [idAge, b] : t.norm) {
        auto q = db.prepare(QStringLiteral("INSERT INTO Norm (ID_Age, Factor, Mark_Min, Mark_Max, Sten) VALUES (?, ?, ?, ?, ?)"));
        q.bind(1, idAge);
        q.bind(2, b.factor);
        q.bind(3, b.markMin);
        q.bind(4, b.markMax);
        q.bind(5, b.sten);
        q.exec();
    }
    for (const Band& b : t.normSecond) {
        auto q = db.prepare(QStringLiteral("INSERT INTO NormSecond (Factor, Mark_Min, Mark_Max, Sten) VALUES (?, ?, ?, ?)"));
        q.bind(1, b.factor);
        q.bind(2, b.markMin);
        q.bind(3, b.markMax);
        q.bind(4, b.sten);
        q.exec();
    }
    tx.commit();
}

void storeUserRow(const UserRow& row, bool typeFormNull)
{
    { TQuindar_Data made; } // the module makes its table on first use
    const auto db = dovrel::test::openAnswers(QStringLiteral("Quindar"));
    auto q = db->prepare(QStringLiteral("INSERT INTO \"User\" VALUES (?, ?, ?, ?) ON CONFLICT (User_ID) DO UPDATE SET "
                                        "Blank_Data = excluded.Blank_Data, Balls_Data = excluded.Balls_Data, "
                                        "TypeForm = excluded.TypeForm"));
    q.bind(1, row.userId);
    q.bind(2, row.blankData.toStdString());
    q.bind(3, row.ballsData.toStdString());
    if (typeFormNull)
        q.bind(4);
    else
        q.bind(4, row.typeForm);
    q.exec();
}

} // namespace quindar::test

namespace quindar::test {

std::optional<UserRow> storedRow(int userId)
{
    TQuindar_Data data;
    return data.findUser(userId);
}

void copyModule(dovrel::test::TempProgramFolder& folder)
{
    for (const char* f : {"Quindar.so", "DB/Quindar/content.db", "Quindar_Instr.html", "Quindar.html"})
        folder.copyFromDist(QString::fromLatin1(f));
}

} // namespace quindar::test
