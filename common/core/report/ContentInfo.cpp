/*
 * Decides whether an attached content database is the demonstration set by reading the About
 * table's "Demonstration" row. A missing table, a missing Name or Value column, or no such row all
 * count as real content.
 */
#include "ContentInfo.h"

#include "Database.h"

namespace dovrel {

bool isDemonstrationContent(Connection& connection, const QString& schema)
{
    const QString table = QString::fromLatin1(kContentAboutTable);
    if (!connection.tableExists(table, schema))
        return false;
    const QStringList columns = connection.columns(table, schema);
    if (!columns.contains(QStringLiteral("Name"), Qt::CaseInsensitive) ||
        !columns.contains(QStringLiteral("Value"), Qt::CaseInsensitive))
        return false;
    Statement q = connection.prepare(QStringLiteral("SELECT \"Value\" FROM %1.%2 WHERE \"Name\" = ?")
                                         .arg(quoteIdentifier(schema), quoteIdentifier(table)));
    q.bind(1, "Demonstration");
    // Only the first matching row is read. Surrounding whitespace is trimmed, so " 1 " counts but
    // "01" or "true" do not.
    return q.executeStep() && columnText(q.getColumn(0)).trimmed() == QStringLiteral("1");
}

} // namespace dovrel
