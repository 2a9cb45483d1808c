/*
 * Builds content and examinee data for the Quindar tests. plainContent combines two age groups
 * with the bands from fullNorm and fullNormSecond. writeContent turns a ContentTables into named
 * string tables and compiles them into the module's content database. storeUserRow upserts a row
 * into the answers database, and storedRow reads it back through the module's own data class.
 * copyModule fills a temporary program folder with the built library and its files.
 */
#include "QuindarFixture.h"

#include "ShellFixture.h"

#include "Data_Frm.h"
#include "Database.h"
#include "TestContent.h"
#include "TestSupport.h"

namespace quindar::test {

std::vector<std::pair<int, Band>> fullNorm(int idAge)
{
    std::vector<std::pair<int, Band>> rows;
    // low stops at 24 because the step of 3 would reach 27 next, so raw scores above 26 fall in no
    // band.
    for (int f = 1; f <= PrimaryCount; ++f)
        for (int low = 0; low <= 24; low += 3)
            rows.push_back({idAge, Band{f, low, low + 2, low / 3 + 1}});
    return rows;
}

std::vector<Band> fullNormSecond()
{
    std::vector<Band> rows;
    for (int j = 1; j <= SecondCount; ++j) {
        // The ranges -1000..49 and 50..1000 meet with no gap or overlap, so each sum within ±1000
        // matches exactly one band.
        rows.push_back({j, -1000, 49, 3});
        rows.push_back({j, 50, 1000, 7});
    }
    return rows;
}

ContentTables plainContent()
{
    ContentTables t;
    // Group ids 1 and 2 are the idAge values given to fullNorm below, so each sex gets its own
    // full set of norms.
    t.ages = {{1, QStringLiteral("М"), 16, 120}, {2, QStringLiteral("Ж"), 16, 120}};
    t.norm = fullNorm(1);
    for (const auto& r : fullNorm(2))
        t.norm.push_back(r);
    t.normSecond = fullNormSecond();
    return t;
}

void writeContent(const ContentTables& t)
{
    // Generic lambda, so both int fields and the size_t row counts format through one helper.
    const auto number = [](auto n) { return QString::number(n); };
    dovrel::test::ContentTable questions{QStringLiteral("Questions"), {}};
    // Each row holds the number and, for each of forms A and B, a statement and three answers, 9
    // columns in all. For example, question 2 form B adds "Утверждение 2 (B)", "2.1 B", "2.2 B"
    // and "2.3 B".
    for (int n = 1; n <= t.questionCount; ++n) {
        QStringList row{number(n)};
        for (const char* form : {"A", "B"}) {
            row << QStringLiteral("Утверждение %1 (%2)").arg(n).arg(QLatin1String(form));
            for (int a = 1; a <= 3; ++a)
                row << QStringLiteral("%1.%2 %3").arg(n).arg(a).arg(QLatin1String(form));
        }
        questions.rows.push_back(row);
    }
    dovrel::test::ContentTable keys{QStringLiteral("Keys"), {}};
    for (const KeyRow& k : t.keys)
        keys.rows.push_back(
            {number(keys.rows.size() + 1), number(k.question), number(k.factor), number(k.ballTwo), number(k.ballOne)});
    dovrel::test::ContentTable ages{QStringLiteral("Ages"), {}};
    for (const AgeRow& a : t.ages)
        ages.rows.push_back({number(a.id), a.sex, number(a.ageMin), number(a.ageMax)});
    dovrel::test::ContentTable norm{QStringLiteral("Norm"), {}};
    for (const auto& [idAge, b] : t.norm)
        norm.rows.push_back({number(norm.rows.size() + 1), number(idAge), number(b.factor), number(b.markMin),
                             number(b.markMax), number(b.sten)});
    dovrel::test::ContentTable normSecond{QStringLiteral("NormSecond"), {}};
    for (const Band& b : t.normSecond)
        normSecond.rows.push_back({number(normSecond.rows.size() + 1), number(b.factor), number(b.markMin),
                                   number(b.markMax), number(b.sten)});
    // Six tables are passed, Factors among them with no rows.
    dovrel::test::compileTestContent(QStringLiteral("quindar"),
                                     {questions, keys, ages, norm, normSecond, {QStringLiteral("Factors"), {}}},
                                     dovrel::contentDatabasePath(QStringLiteral("Quindar")));
}

void storeUserRow(const UserRow& row, bool typeFormNull)
{
    // The temporary is built and discarded only so that the User table exists before the insert.
    TQuindar_Data{}; // the module makes its table on first use
    const auto db = dovrel::test::openAnswers(QStringLiteral("Quindar"));
    // Upsert on User_ID: storing the same id twice leaves one row holding the last values.
    auto q = db->prepare(QStringLiteral("INSERT INTO \"User\" VALUES (?, ?, ?, ?) ON CONFLICT (User_ID) DO UPDATE SET "
                                        "Blank_Data = excluded.Blank_Data, Balls_Data = excluded.Balls_Data, "
                                        "TypeForm = excluded.TypeForm"));
    q.bind(1, row.userId);
    q.bind(2, row.blankData.toStdString());
    q.bind(3, row.ballsData.toStdString());
    // With typeFormNull, parameter 4 is bound with no value instead of row.typeForm.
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
    // The row is read through TQuindar_Data, so the test sees it as the module parses it.
    TQuindar_Data data;
    return data.findUser(userId);
}

void copyModule(dovrel::test::TempProgramFolder& folder)
{
    // Each path is relative to the program folder and is copied from the dist tree to the same
    // relative place.
    for (const char* f : {"Quindar.so", "DB/Quindar/content.db", "Quindar_Instr.html", "Quindar.html"})
        folder.copyFromDist(QString::fromLatin1(f));
}

} // namespace quindar::test
