#include "ShellExaminees.h"

#include "DataServer.h"
#include "Database.h"
#include "ModuleDatabase.h"
#include "ModuleExaminee.h"
#include "ProgramFolder.h"
#include "RuDate.h"

namespace dovrel {

namespace {

CellValue cellOf(const Column& c)
{
    if (c.isInteger())
        return static_cast<qint64>(c.getInt64());
    if (c.isFloat())
        return c.getDouble();
    if (c.isNull())
        return std::monostate{};
    return columnText(c);
}

} // namespace

CellValue ShellExaminee::testDateCell() const
{
    const QDate date = fromIsoDate(testDate);
    if (date.isValid())
        return date;
    if (!testDate.isEmpty())
        return testDate;
    return std::monostate{};
}

std::vector<ShellExaminee> readShellExaminees(int idDb, const ShellDateColumn& column)
{
    requireDbFolder();
    const auto connection = openShellDatabase(Connection::Mode::ReadOnly);
    Connection& shell = *connection;
    const QStringList columns = shell.columns(QStringLiteral("USER"));
    QString date;
    if (!column.name.isEmpty()) {
        if (!columns.contains(column.name, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("В базе данных испытуемых нет столбца %1: модуль не указан в списке модулей "
                                         "Dovrel_Mod.ini.")
                              .arg(column.name));
        date = quoteIdentifier(column.name);
    } else if (columns.size() > 6) {
        date = quoteIdentifier(columns[6]);
    }
    // The particulars by position (FIO, AGE, SEX, GROUP follow ID_USER and ID_DBUSER), the date by name.
    QString sql = QStringLiteral("SELECT *%1 FROM \"USER\" WHERE ID_DBUSER = ?")
                      .arg(date.isEmpty() ? QString() : QStringLiteral(", ") + date);
    if (column.testedOnly && !date.isEmpty())
        sql += QStringLiteral(" AND %1 IS NOT NULL").arg(date);
    auto q = shell.prepare(sql + QStringLiteral(" ORDER BY ID_USER"));
    q.bind(1, idDb);
    const int dateAt = date.isEmpty() ? -1 : q.getColumnCount() - 1;
    std::vector<ShellExaminee> out;
    while (q.executeStep()) {
        ShellExaminee e;
        e.id = q.getColumn(0).getInt();
        e.fio = cellOf(q.getColumn(2));
        e.fioText = columnText(q.getColumn(2));
        e.ageValue = examineeAge(q.getColumn(3), e.fioText);
        e.age = e.ageValue ? CellValue(qint64(*e.ageValue)) : CellValue();
        e.sex = cellOf(q.getColumn(4));
        e.sexText = columnText(q.getColumn(4));
        checkExamineeSex(e.fioText, e.sexText);
        e.group = cellOf(q.getColumn(5));
        if (dateAt >= 0)
            e.testDate = columnText(q.getColumn(dateAt));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace dovrel
