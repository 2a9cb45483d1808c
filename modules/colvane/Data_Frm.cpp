#include "Data_Frm.h"

#include "ContentInfo.h"

#include "Clock.h"
#include "ProgramFolder.h"
#include "RuDate.h"

#include <QDir>
#include <QFileInfo>

namespace dovrel::colvane {

namespace {

QVariant value(const Column& column)
{
    if (column.isNull())
        return {};
    if (column.isInteger())
        return QVariant(qlonglong(column.getInt64()));
    if (column.isFloat())
        return QVariant(column.getDouble());
    return QVariant(columnText(column));
}

} // namespace

QString TColvane_Data::moduleFolder()
{
    return dbFolder() + QStringLiteral("/Colvane");
}

QSet<int> TColvane_Data::examineesWithResult()
{
    return dovrel::examineesWithResult(userDatabasePath(QStringLiteral("Colvane")),
                                       QStringLiteral("User"),
                                       QStringLiteral("SELECT User_ID FROM \"User\" WHERE FirstRow <> ''"));
}

TColvane_Data::TColvane_Data()
{
    if (!QFileInfo(moduleFolder()).isDir())
        throw FolderMissing(QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Colvane\\!"));
    db_ = std::make_unique<Connection>(userDatabasePath(QStringLiteral("Colvane")), Connection::Mode::Create);
    migrate();
}

TColvane_Data::~TColvane_Data() = default;

void TColvane_Data::migrate()
{
    const int version = db_->userVersion();
    if (version == kSchemaVersion)
        return;
    if (version > kSchemaVersion)
        throw DbError(QStringLiteral("База данных «%1» создана более новой версией программы.").arg(db_->path()));
    WriteTransaction transaction(*db_);
    // One row per examinee, keyed by the shell's ID_USER.
    db_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"User\" (User_ID INTEGER PRIMARY KEY, "
                             "FirstRow VARCHAR(50), SecondRow VARCHAR(50))"));
    db_->setUserVersion(kSchemaVersion);
    transaction.commit();
}

std::optional<StoredRows> TColvane_Data::findRows(int userId)
{
    auto q = db_->prepare(QStringLiteral("SELECT FirstRow, SecondRow FROM \"User\" WHERE User_ID = ?"));
    q.bind(1, userId);
    if (!q.executeStep())
        return std::nullopt;
    return StoredRows{columnText(q.getColumn(0)), columnText(q.getColumn(1))};
}

void TColvane_Data::storeRows(int userId, const QString& first, const QString& second)
{
    WriteTransaction transaction(*db_);
    auto update = db_->prepare(QStringLiteral("UPDATE \"User\" SET FirstRow = ?, SecondRow = ? WHERE User_ID = ?"));
    bindText(update, 1, first);
    bindText(update, 2, second);
    update.bind(3, userId);
    if (update.exec() == 0) {
        auto insert =
            db_->prepare(QStringLiteral("INSERT INTO \"User\" (User_ID, FirstRow, SecondRow) VALUES (?, ?, ?)"));
        insert.bind(1, userId);
        bindText(insert, 2, first);
        bindText(insert, 3, second);
        insert.exec();
    }
    transaction.commit();
}

void TColvane_Data::markStored()
{
    ResultStored = true;
    TestDate = longDate(today());
}

void TColvane_Data::attachContent()
{
    if (!contentAttached_) {
        db_->attachReadOnly(contentDatabasePath(QStringLiteral("Colvane")), QStringLiteral("content"));
        contentAttached_ = true;
    }
}

bool TColvane_Data::demonstrationContent()
{
    attachContent();
    return isDemonstrationContent(*db_);
}

QString TColvane_Data::findInterpret(QChar code, int a, int b)
{
    attachContent();
    auto q = db_->prepare(QStringLiteral("SELECT Interpret FROM content.Interpret "
                                         "WHERE \"Group\" = ? AND First_Val = ? AND Second_Val = ? ORDER BY ID_Rec"));
    bindText(q, 1, QString(code));
    q.bind(2, a);
    q.bind(3, b);
    return q.executeStep() ? columnText(q.getColumn(0)) : QString();
}

std::vector<TestedExaminee> TColvane_Data::testedExaminees(int idDb)
{
    if (!QFileInfo(dbFolder()).isDir())
        throw FolderMissing(QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\!"));
    Connection shell(QDir(dbFolder()).filePath(QStringLiteral("Dovrel.db")), Connection::Mode::ReadOnly);
    if (!shell.columns(QStringLiteral("USER")).contains(QStringLiteral("COLVANE"), Qt::CaseInsensitive))
        throw DbError(QStringLiteral("В базе данных испытуемых нет столбца COLVANE: тест М.Люшера не указан в списке "
                                     "модулей Dovrel_Mod.ini."));
    // The examinee's data by position (FIO, AGE, SEX, GROUP follow ID_USER and ID_DBUSER), the date by name.
    auto q = shell.prepare(QStringLiteral("SELECT *, COLVANE FROM \"USER\" WHERE ID_DBUSER = ? AND COLVANE IS NOT NULL "
                                          "ORDER BY ID_USER"));
    q.bind(1, idDb);
    std::vector<TestedExaminee> out;
    const int dateColumn = q.getColumnCount() - 1;
    while (q.executeStep()) {
        TestedExaminee e;
        e.id = q.getColumn(0).getInt();
        e.fio = value(q.getColumn(2));
        if (const std::optional<int> age = examineeAge(q.getColumn(3), e.fio.toString()))
            e.age = QVariant(qlonglong(*age));
        e.sex = value(q.getColumn(4));
        checkExamineeSex(e.fio.toString(), e.sex.toString());
        e.group = value(q.getColumn(5));
        e.testDate = columnText(q.getColumn(dateColumn));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace dovrel::colvane
