#include "Data_Frm.h"

#include "Clock.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "RuDate.h"


namespace quindar {

using dovrel::Connection;

namespace {

// Version 1: the table User.
constexpr int kSchemaVersion = 1;

std::vector<Band> readBands(SQLite::Statement& q)
{
    std::vector<Band> bands;
    while (q.executeStep())
        bands.push_back({q.getColumn(0).getInt(), q.getColumn(1).getInt(), q.getColumn(2).getInt(),
                         q.getColumn(3).getInt()});
    return bands;
}

// A value of the shell's examinee table as a typed cell: numbers stay numbers, NULL stays empty.
dovrel::CellValue cellOf(const SQLite::Column& c)
{
    if (c.isInteger())
        return static_cast<qint64>(c.getInt64());
    if (c.isFloat())
        return c.getDouble();
    if (c.isNull())
        return std::monostate{};
    return dovrel::columnText(c);
}

} // namespace

QString TQuindar_Data::ModuleFolder()
{
    return dovrel::dbFolder() + QStringLiteral("/Quindar");
}

TQuindar_Data::TQuindar_Data()
{
    db_ = std::make_unique<Connection>(dovrel::userDatabasePath(QStringLiteral("Quindar")), Connection::Mode::Create);
    const int version = db_->userVersion();
    if (version > kSchemaVersion)
        throw dovrel::DbError(QStringLiteral("База данных модуля \"%1\" создана более новой версией программы.")
                                  .arg(db_->path()));
    if (version < kSchemaVersion) {
        dovrel::WriteTransaction tx(*db_);
        db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"User\" (User_ID INTEGER PRIMARY KEY, "
                                 "Blank_Data TEXT, Balls_Data TEXT, TypeForm INTEGER)"));
        db_->setUserVersion(kSchemaVersion);
        tx.commit();
    }
    db_->attachReadOnly(dovrel::contentDatabasePath(QStringLiteral("Quindar")), QStringLiteral("content"));
}

TQuindar_Data::~TQuindar_Data() = default;

void TQuindar_Data::markResultStored()
{
    ResultStored = true;
    TestDate = dovrel::longDate(dovrel::today());
}

std::optional<UserRow> TQuindar_Data::findUser(int userId)
{
    auto q = db_->prepare(
        QStringLiteral("SELECT User_ID, Blank_Data, Balls_Data, TypeForm FROM \"User\" WHERE User_ID = ?"));
    q.bind(1, userId);
    if (!q.executeStep())
        return std::nullopt;
    return UserRow{q.getColumn(0).getInt(), dovrel::columnText(q.getColumn(1)), dovrel::columnText(q.getColumn(2)),
                   q.getColumn(3).getInt()};
}

void TQuindar_Data::storeAnswers(int userId, const QString& answerString, int typeForm)
{
    dovrel::WriteTransaction tx(*db_);
    auto update = db_->prepare(QStringLiteral("UPDATE \"User\" SET Blank_Data = ?, TypeForm = ? WHERE User_ID = ?"));
    update.bind(1, answerString.toStdString());
    update.bind(2, typeForm);
    update.bind(3, userId);
    if (update.exec() == 0) {
        auto insert = db_->prepare(
            QStringLiteral("INSERT INTO \"User\" (User_ID, Blank_Data, Balls_Data, TypeForm) VALUES (?, ?, '', ?)"));
        insert.bind(1, userId);
        insert.bind(2, answerString.toStdString());
        insert.bind(3, typeForm);
        insert.exec();
    }
    tx.commit();
}

void TQuindar_Data::storeRawScores(int userId, const QString& rawScoreString)
{
    dovrel::WriteTransaction tx(*db_);
    auto update = db_->prepare(QStringLiteral("UPDATE \"User\" SET Balls_Data = ? WHERE User_ID = ?"));
    update.bind(1, rawScoreString.toStdString());
    update.bind(2, userId);
    if (update.exec() == 0) {
        // A row made by raw-score entry has no answers and no form.
        auto insert = db_->prepare(
            QStringLiteral("INSERT INTO \"User\" (User_ID, Blank_Data, Balls_Data, TypeForm) VALUES (?, '', ?, NULL)"));
        insert.bind(1, userId);
        insert.bind(2, rawScoreString.toStdString());
        insert.exec();
    }
    tx.commit();
}

std::vector<Question> TQuindar_Data::questions(int formIndex)
{
    // The form chooses between two fixed column sets; nothing from outside goes into the statement.
    auto q = db_->prepare(formIndex == 1
                              ? QStringLiteral("SELECT Question_B, Answer_B_1, Answer_B_2, Answer_B_3 "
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
    auto q = db_->prepare(
        QStringLiteral("SELECT ID_Question, Factor, Ball_two, Ball_one FROM content.Keys ORDER BY ID_Key"));
    std::vector<KeyRow> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt(), q.getColumn(1).getInt(), q.getColumn(2).getInt(),
                       q.getColumn(3).getInt()});
    return keys_.emplace(std::move(out));
}

std::vector<int> TQuindar_Data::normGroups(const QString& sex, int age)
{
    auto q = db_->prepare(
        QStringLiteral("SELECT ID_Age FROM content.Ages WHERE Sex = ? AND Age_Min <= ? AND Age_Max >= ?"));
    dovrel::bindText(q, 1, sex.isNull() ? QStringLiteral("") : sex);
    q.bind(2, age);
    q.bind(3, age);
    std::vector<int> out;
    while (q.executeStep())
        out.push_back(q.getColumn(0).getInt());
    return out;
}

const std::vector<Band>& TQuindar_Data::normBands(int normGroup)
{
    if (const auto found = normBands_.find(normGroup); found != normBands_.end())
        return found->second;
    auto q = db_->prepare(
        QStringLiteral("SELECT Factor, Mark_Min, Mark_Max, Sten FROM content.Norm WHERE ID_Age = ?"));
    q.bind(1, normGroup);
    return normBands_.emplace(normGroup, readBands(q)).first->second;
}

const std::vector<Band>& TQuindar_Data::normSecondBands()
{
    if (!normSecondBands_) {
        auto q = db_->prepare(QStringLiteral("SELECT Factor, Mark_Min, Mark_Max, Sten FROM content.NormSecond"));
        normSecondBands_ = readBands(q);
    }
    return *normSecondBands_;
}

std::vector<TestedExaminee> TQuindar_Data::testedExaminees(int idDb)
{
    Connection shell(dovrel::dbFolder() + QStringLiteral("/Dovrel.db"), Connection::Mode::ReadOnly);
    // The sheet takes FIO, AGE, SEX and GROUP by their places in the examinee row (3rd to 6th column). Without an
    // order the engine would return the rows in table order, that is by ID_USER: say so.
    auto q = shell.prepare(QStringLiteral(
        "SELECT * FROM \"USER\" WHERE ID_DBUSER = ? AND QUINDAR IS NOT NULL ORDER BY ID_USER"));
    q.bind(1, idDb);
    const int quindar = q.getColumnIndex("QUINDAR");
    std::vector<TestedExaminee> out;
    while (q.executeStep()) {
        TestedExaminee e;
        e.userId = q.getColumn(0).getInt();
        for (int c = 2; c <= 5; ++c)
            e.particulars.push_back(cellOf(q.getColumn(c)));
        const QString date = dovrel::columnText(q.getColumn(quindar));
        const QDate parsed = dovrel::fromIsoDate(date);
        e.testDate = parsed.isValid() ? dovrel::CellValue(parsed) : dovrel::CellValue(date);
        e.fio = dovrel::columnText(q.getColumn(2));
        e.age = q.getColumn(3).getInt();
        e.sex = dovrel::columnText(q.getColumn(4));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace quindar
