// The catalogue of examinee databases: the statements on table "DB" of the shell's data module.
#include "DataMod.h"

#include "Passwords.h"

namespace dovrel {

namespace {
std::string utf8(const QString& text)
{
    return text.toStdString();
}
} // namespace

std::vector<ExamineeDatabase> TDovrel_DataModule::databases()
{
    std::vector<ExamineeDatabase> out;
    auto q = db_->prepare(QStringLiteral("SELECT ID_DB, NAME, PASSWORD FROM \"DB\" ORDER BY %1, ID_DB")
                              .arg(db_->noCase(QStringLiteral("NAME"))));
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt(), columnText(q.getColumn(1)), !columnText(q.getColumn(2)).isEmpty()});
    return out;
}

std::optional<ExamineeDatabase> TDovrel_DataModule::database(int id)
{
    auto q = db_->prepare(QStringLiteral("SELECT ID_DB, NAME, PASSWORD FROM \"DB\" WHERE ID_DB = ?"));
    q.bind(1, id);
    if (!q.executeStep())
        return std::nullopt;
    return ExamineeDatabase{q.getColumn(0).getInt(), columnText(q.getColumn(1)), !columnText(q.getColumn(2)).isEmpty()};
}

bool TDovrel_DataModule::checkPassword(int id, const QString& typed)
{
    auto q = db_->prepare(QStringLiteral("SELECT PASSWORD FROM \"DB\" WHERE ID_DB = ?"));
    q.bind(1, id);
    if (!q.executeStep())
        return false;
    const QString stored = columnText(q.getColumn(0));
    q.reset();
    return verifyPassword(stored, typed);
}

DbFormRefusal TDovrel_DataModule::checkDatabaseForm(bool adding, const QString& name, const QString& password,
                                                    const QString& passwordAgain)
{
    if (password != passwordAgain)
        return DbFormRefusal::PasswordsDiffer;
    if (adding) {
        auto q = db_->prepare(QStringLiteral("SELECT count(*) FROM \"DB\" WHERE %1 = ?").arg(db_->noCase(QStringLiteral("NAME"))));
        q.bind(1, utf8(name));
        if (q.executeStep() && q.getColumn(0).getInt() > 0)
            return DbFormRefusal::NameTaken;
    }
    return DbFormRefusal::None;
}

int TDovrel_DataModule::addDatabase(const QString& name, const QString& password)
{
    const QString hash = hashPassword(password);
    auto q = db_->prepare(QStringLiteral("INSERT INTO \"DB\" (NAME, PASSWORD) VALUES (?, ?) RETURNING ID_DB"));
    q.bind(1, utf8(name.trimmed()));
    q.bind(2, utf8(hash));
    CurrentDbId = static_cast<int>(q.execReturning());
    return CurrentDbId;
}

void TDovrel_DataModule::editDatabase(int id, const QString& name, const QString& password)
{
    const QString hash = hashPassword(password);
    auto q = db_->prepare(QStringLiteral("UPDATE \"DB\" SET NAME = ?, PASSWORD = ? WHERE ID_DB = ?"));
    q.bind(1, utf8(name.trimmed()));
    q.bind(2, utf8(hash));
    q.bind(3, id);
    q.exec();
    CurrentDbId = id;
}

void TDovrel_DataModule::deleteDatabase(int id)
{
    if (isOpenDatabase(id))
        throw Error(QStringLiteral("Не могу удалить открытую базу данных!"));
    auto q = db_->prepare(QStringLiteral("DELETE FROM \"DB\" WHERE ID_DB = ?"));
    q.bind(1, id);
    q.exec();
}

} // namespace dovrel
