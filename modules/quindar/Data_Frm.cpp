#include "Data_Frm.h"

#include "ContentInfo.h"

#include "Clock.h"
#include "DataServer.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "RuDate.h"
#include "StoredValue.h"

#include <climits>

namespace quindar {

using dovrel::Connection;

namespace {

// Version 1: the table User.
constexpr int kSchemaVersion = 1;

const QString kUserSelect = QStringLiteral("SELECT User_ID, Blank_Data, Balls_Data, TypeForm FROM \"User\"");
// The protected values: the answer string and the raw scores (the form A or B is not a result).
const QString kTable = QStringLiteral("User");
const QString kAnswers = QStringLiteral("Blank_Data");
const QString kRawScores = QStringLiteral("Balls_Data");

// A row of kUserSelect; a damaged form is told in the row.
UserRow userRow(dovrel::Statement& q)
{
    UserRow row{q.getColumn(0).getInt(), dovrel::columnText(q.getColumn(1)), dovrel::columnText(q.getColumn(2))};
    try {
        row.typeForm = static_cast<int>(dovrel::storedInteger(q.getColumn(3), 0, 1).value_or(0));
    } catch (const dovrel::DataFormatError& e) {
        row.damage = QStringLiteral("Сохранённая форма опросника тестируемого повреждена: %1.").arg(e.message());
    }
    return row;
}

// A number of a content table (keys, norm bands, age groups): a whole number, NULL read as 0.
int contentNumber(dovrel::Statement& q, int column, const char* table)
{
    try {
        return static_cast<int>(dovrel::storedInteger(q.getColumn(column), INT_MIN, INT_MAX).value_or(0));
    } catch (const dovrel::DataFormatError& e) {
        throw dovrel::DataFormatError(
            QStringLiteral("Таблица %1 базы содержания теста повреждена: в столбце %2 %3.")
                .arg(QLatin1String(table), QString::fromUtf8(q.getColumnName(column)), e.message()));
    }
}

// A value of a content row; nothing for NULL (which no comparison matches).
template <class T>
std::optional<T> contentValue(dovrel::Statement& q, int column, T value)
{
    return q.getColumn(column).isNull() ? std::nullopt : std::optional<T>(std::move(value));
}

std::vector<Band> readBands(dovrel::Statement& q, const char* table)
{
    std::vector<Band> bands;
    while (q.executeStep())
        bands.push_back({contentNumber(q, 0, table), contentNumber(q, 1, table), contentNumber(q, 2, table),
                         contentNumber(q, 3, table)});
    return bands;
}

} // namespace

QString TQuindar_Data::moduleFolder()
{
    return dovrel::ModuleDatabase::folder(QStringLiteral("Quindar"));
}

QSet<int> TQuindar_Data::examineesWithResult()
{
    return dovrel::examineesWithResult(
        QStringLiteral("Quindar"), QStringLiteral("User"),
        QStringLiteral("SELECT User_ID FROM \"User\" WHERE Blank_Data <> '' OR Balls_Data <> ''"));
}

TQuindar_Data::TQuindar_Data()
    : db_(QStringLiteral("Quindar"), kSchemaVersion, [](Connection& db, int) {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"User\" (User_ID INTEGER PRIMARY KEY, "
                               "Blank_Data TEXT, Balls_Data TEXT, TypeForm INTEGER)"));
    })
{}

TQuindar_Data::~TQuindar_Data() = default;

void TQuindar_Data::markResultStored()
{
    ResultStored = true;
    TestDate = dovrel::longDate(dovrel::today());
}

std::optional<UserRow> TQuindar_Data::findUser(int userId)
{
    auto& q = db_.statement(kUserSelect + QStringLiteral(" WHERE User_ID = ?"));
    q.bind(1, userId);
    if (!q.executeStep())
        return std::nullopt;
    UserRow row = userRow(q);
    q.reset(); // a statement left on a row would keep the database's read lock
    protection_.setExaminee(userId);
    row.blankData = protection_.open(kTable, kAnswers, row.blankData);
    row.ballsData = protection_.open(kTable, kRawScores, row.ballsData);
    return row;
}

std::optional<UserRow> TQuindar_Data::findUser(const dovrel::ShellExaminee& examinee)
{
    protection_.setExaminee(examinee.id, examinee.wrappedKey);
    return findUser(examinee.id);
}

UserRow TQuindar_Data::openRow(const UserRow& stored, const dovrel::ShellExaminee& examinee)
{
    protection_.setExaminee(examinee.id, examinee.wrappedKey);
    UserRow row = stored;
    row.blankData = protection_.open(kTable, kAnswers, row.blankData);
    row.ballsData = protection_.open(kTable, kRawScores, row.ballsData);
    return row;
}

void TQuindar_Data::protectResults(const dovrel::KeyRing& keys, bool protect)
{
    // A module never called has no database, and so nothing to convert.
    if (!dovrel::moduleDatabaseMayExist(QStringLiteral("Quindar")))
        return;
    TQuindar_Data data;
    dovrel::convertResultColumns(data.db_.connection(), QStringLiteral("Quindar"), kTable, QStringLiteral("User_ID"),
                                 {kAnswers, kRawScores}, keys, protect);
}

QHash<int, UserRow> TQuindar_Data::allUsers()
{
    auto& q = db_.statement(kUserSelect);
    QHash<int, UserRow> out;
    while (q.executeStep()) {
        UserRow row = userRow(q);
        out.insert(row.userId, std::move(row));
    }
    return out;
}

void TQuindar_Data::storeAnswers(int userId, const QString& plainAnswers, int typeForm)
{
    protection_.setExaminee(userId);
    const QString answerString = protection_.seal(kTable, kAnswers, plainAnswers);
    // One statement, so two workstations storing for the same examinee at once never both insert.
    dovrel::WriteTransaction tx(db_.connection());
    auto& upsert = db_.statement(
        QStringLiteral("INSERT INTO \"User\" (User_ID, Blank_Data, Balls_Data, TypeForm) VALUES (?, ?, '', ?) "
                       "ON CONFLICT (User_ID) DO UPDATE SET Blank_Data = excluded.Blank_Data, "
                       "TypeForm = excluded.TypeForm"));
    upsert.bind(1, userId);
    upsert.bind(2, answerString.toStdString());
    upsert.bind(3, typeForm);
    upsert.exec();
    tx.commit();
}

void TQuindar_Data::storeRawScores(int userId, const QString& plainScores)
{
    protection_.setExaminee(userId);
    const QString rawScoreString = protection_.seal(kTable, kRawScores, plainScores);
    // A row made by raw-score entry has no answers and no form.
    dovrel::WriteTransaction tx(db_.connection());
    auto& upsert = db_.statement(
        QStringLiteral("INSERT INTO \"User\" (User_ID, Blank_Data, Balls_Data, TypeForm) VALUES (?, '', ?, NULL) "
                       "ON CONFLICT (User_ID) DO UPDATE SET Balls_Data = excluded.Balls_Data"));
    upsert.bind(1, userId);
    upsert.bind(2, rawScoreString.toStdString());
    upsert.exec();
    tx.commit();
}

std::vector<Question> TQuindar_Data::questions(int formIndex)
{
    // The form chooses between two fixed column sets; nothing from outside goes into the statement.
    auto& q =
        db_.contentStatement(formIndex == 1 ? QStringLiteral("SELECT Question_B, Answer_B_1, Answer_B_2, Answer_B_3 "
                                                             "FROM content.Questions ORDER BY ID_Question")
                                            : QStringLiteral("SELECT Question_A, Answer_A_1, Answer_A_2, Answer_A_3 "
                                                             "FROM content.Questions ORDER BY ID_Question"));
    std::vector<Question> out;
    while (q.executeStep())
        out.push_back({dovrel::columnText(q.getColumn(0)),
                       {dovrel::columnText(q.getColumn(1)), dovrel::columnText(q.getColumn(2)),
                        dovrel::columnText(q.getColumn(3))}});
    return out;
}

const std::vector<KeyRow>& TQuindar_Data::keys()
{
    if (keys_)
        return *keys_;
    auto& q = db_.contentStatement(
        QStringLiteral("SELECT ID_Question, Factor, Ball_two, Ball_one FROM content.Keys ORDER BY ID_Key"));
    std::vector<KeyRow> out;
    while (q.executeStep())
        out.push_back({contentNumber(q, 0, "Keys"), contentNumber(q, 1, "Keys"), contentNumber(q, 2, "Keys"),
                       contentNumber(q, 3, "Keys")});
    return keys_.emplace(std::move(out));
}

std::vector<int> TQuindar_Data::normGroups(const QString& sex, int age)
{
    if (!ages_) {
        auto& q = db_.contentStatement(QStringLiteral("SELECT ID_Age, Sex, Age_Min, Age_Max FROM content.Ages"));
        std::vector<AgeGroup> ages;
        while (q.executeStep())
            ages.push_back({contentNumber(q, 0, "Ages"), contentValue(q, 1, dovrel::columnText(q.getColumn(1))),
                            contentValue(q, 2, contentNumber(q, 2, "Ages")),
                            contentValue(q, 3, contentNumber(q, 3, "Ages"))});
        ages_ = std::move(ages);
    }
    // As the statement "Sex = ? AND Age_Min <= ? AND Age_Max >= ?" would choose them: a missing bound matches nothing.
    std::vector<int> out;
    for (const AgeGroup& g : *ages_)
        if (g.sex && *g.sex == sex && g.ageMin && *g.ageMin <= age && g.ageMax && *g.ageMax >= age)
            out.push_back(g.id);
    return out;
}

const std::vector<Band>& TQuindar_Data::normBands(int normGroup)
{
    if (const auto found = normBands_.find(normGroup); found != normBands_.end())
        return found->second;
    auto& q = db_.contentStatement(
        QStringLiteral("SELECT Factor, Mark_Min, Mark_Max, Sten FROM content.Norm WHERE ID_Age = ?"));
    q.bind(1, normGroup);
    return normBands_.emplace(normGroup, readBands(q, "Norm")).first->second;
}

const std::vector<Band>& TQuindar_Data::normSecondBands()
{
    if (!normSecondBands_) {
        auto& q =
            db_.contentStatement(QStringLiteral("SELECT Factor, Mark_Min, Mark_Max, Sten FROM content.NormSecond"));
        normSecondBands_ = readBands(q, "NormSecond");
    }
    return *normSecondBands_;
}

bool TQuindar_Data::demonstrationContent()
{
    return dovrel::isDemonstrationContent(db_.content());
}

std::vector<dovrel::ShellExaminee> TQuindar_Data::testedExaminees(int idDb)
{
    return dovrel::readShellExaminees(idDb, {QStringLiteral("QUINDAR")});
}

} // namespace quindar
