#include "Data_Frm.h"

#include "ContentInfo.h"

#include "Clock.h"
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

// A number of a content table (keys, norm bands, age groups): a whole number, NULL read as 0.
int contentNumber(dovrel::Statement& q, int column, const char* table)
{
    try {
        return static_cast<int>(dovrel::storedInteger(q.getColumn(column), INT_MIN, INT_MAX).value_or(0));
    } catch (const dovrel::DataFormatError& e) {
        throw dovrel::DataFormatError(QStringLiteral("Таблица %1 базы содержания теста повреждена: в столбце %2 %3.")
                                          .arg(QLatin1String(table), QString::fromUtf8(q.getColumnName(column)),
                                               e.message()));
    }
}

std::vector<Band> readBands(dovrel::Statement& q, const char* table)
{
    std::vector<Band> bands;
    while (q.executeStep())
        bands.push_back({contentNumber(q, 0, table), contentNumber(q, 1, table), contentNumber(q, 2, table),
                         contentNumber(q, 3, table)});
    return bands;
}

// A value of the shell's examinee table as a typed cell: numbers stay numbers, NULL stays empty.
dovrel::CellValue cellOf(const dovrel::Column& c)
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

QSet<int> TQuindar_Data::ExamineesWithResult()
{
    return dovrel::examineesWithResult(
        dovrel::userDatabasePath(QStringLiteral("Quindar")), QStringLiteral("User"),
        QStringLiteral("SELECT User_ID FROM \"User\" WHERE Blank_Data <> '' OR Balls_Data <> ''"));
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
    UserRow row{q.getColumn(0).getInt(), dovrel::columnText(q.getColumn(1)), dovrel::columnText(q.getColumn(2))};
    try {
        row.typeForm = static_cast<int>(dovrel::storedInteger(q.getColumn(3), 0, 1).value_or(0));
    } catch (const dovrel::DataFormatError& e) {
        row.damage = QStringLiteral("Сохранённая форма опросника тестируемого повреждена: %1.").arg(e.message());
    }
    return row;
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
        out.push_back({contentNumber(q, 0, "Keys"), contentNumber(q, 1, "Keys"), contentNumber(q, 2, "Keys"),
                       contentNumber(q, 3, "Keys")});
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
        out.push_back(contentNumber(q, 0, "Ages"));
    return out;
}

const std::vector<Band>& TQuindar_Data::normBands(int normGroup)
{
    if (const auto found = normBands_.find(normGroup); found != normBands_.end())
        return found->second;
    auto q = db_->prepare(
        QStringLiteral("SELECT Factor, Mark_Min, Mark_Max, Sten FROM content.Norm WHERE ID_Age = ?"));
    q.bind(1, normGroup);
    return normBands_.emplace(normGroup, readBands(q, "Norm")).first->second;
}

const std::vector<Band>& TQuindar_Data::normSecondBands()
{
    if (!normSecondBands_) {
        auto q = db_->prepare(QStringLiteral("SELECT Factor, Mark_Min, Mark_Max, Sten FROM content.NormSecond"));
        normSecondBands_ = readBands(q, "NormSecond");
    }
    return *normSecondBands_;
}

bool TQuindar_Data::demonstrationContent()
{
    return dovrel::isDemonstrationContent(*db_);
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
        e.fio = dovrel::columnText(q.getColumn(2));
        const std::optional<int> age = dovrel::examineeAge(q.getColumn(3), e.fio);
        e.age = age.value_or(0);
        e.sex = dovrel::columnText(q.getColumn(4));
        dovrel::checkExamineeSex(e.fio, e.sex);
        e.particulars = {cellOf(q.getColumn(2)), age ? dovrel::CellValue(qint64(*age)) : dovrel::CellValue(),
                         cellOf(q.getColumn(4)), cellOf(q.getColumn(5))};
        const QString date = dovrel::columnText(q.getColumn(quindar));
        const QDate parsed = dovrel::fromIsoDate(date);
        e.testDate = parsed.isValid() ? dovrel::CellValue(parsed) : dovrel::CellValue(date);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace quindar
