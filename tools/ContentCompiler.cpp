#include "ContentCompiler.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace dovrel {

namespace {

struct ColumnDef {
    QString name;
    QString type;
    bool key = false;
};

QString unescape(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar n = field[i + 1];
            if (n == QLatin1Char('t')) { out += QLatin1Char('\t'); ++i; continue; }
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
        }
        out += c;
    }
    return out;
}

[[noreturn]] void fail(const QString& file, int line, const QString& what)
{
    throw DataFormatError(QStringLiteral("%1, строка %2: %3").arg(file).arg(line).arg(what));
}

void compileTable(Connection& db, const QString& path)
{
    const QString table = QFileInfo(path).completeBaseName();
    if (!isIdentifier(table))
        fail(path, 0, QStringLiteral("недопустимое имя таблицы"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(path, 0, QStringLiteral("файл не читается"));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);

    std::vector<ColumnDef> columns;
    std::optional<SQLite::Statement> insert;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (columns.empty()) {
            QStringList defs;
            QStringList names;
            for (const QString& f : fields) {
                const QStringList parts = f.trimmed().split(QLatin1Char(':'));
                ColumnDef c;
                c.name = parts.value(0);
                c.type = parts.value(1).toUpper();
                c.key = parts.size() > 2 && parts[2].compare(QLatin1String("PK"), Qt::CaseInsensitive) == 0;
                if (!isIdentifier(c.name) ||
                    (c.type != QLatin1String("INTEGER") && c.type != QLatin1String("TEXT") &&
                     c.type != QLatin1String("REAL")) ||
                    (c.key && c.type != QLatin1String("INTEGER")))
                    fail(path, lineNo, QStringLiteral("неверное описание столбца \"%1\"").arg(f));
                defs << quoteIdentifier(c.name) + QLatin1Char(' ') + c.type +
                            (c.key ? QStringLiteral(" PRIMARY KEY") : QString());
                names << quoteIdentifier(c.name);
                columns.push_back(c);
            }
            db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), defs.join(QStringLiteral(", "))));
            insert.emplace(db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                               QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")))));
            continue;
        }
        if (fields.size() != static_cast<qsizetype>(columns.size()))
            fail(path, lineNo, QStringLiteral("ожидалось полей: %1, получено: %2").arg(columns.size()).arg(fields.size()));
        insert->reset();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const QString value = unescape(fields[i]);
            if (value.isEmpty()) {
                insert->bind(i + 1);
                continue;
            }
            bool ok = true;
            if (columns[i].type == QLatin1String("INTEGER")) {
                const qint64 v = value.trimmed().toLongLong(&ok);
                insert->bind(i + 1, static_cast<int64_t>(v));
            } else if (columns[i].type == QLatin1String("REAL")) {
                const double v = value.trimmed().toDouble(&ok);
                insert->bind(i + 1, v);
            } else {
                insert->bind(i + 1, value.toStdString());
            }
            if (!ok)
                fail(path, lineNo, QStringLiteral("в столбце %1 не число: \"%2\"").arg(columns[i].name, value));
        }
        try {
            insert->exec();
        } catch (const std::exception& e) {
            fail(path, lineNo, QString::fromUtf8(e.what()));
        }
    }
    if (columns.empty())
        fail(path, lineNo, QStringLiteral("нет строки заголовка"));
}

} // namespace

void compileContent(const QString& folder, const QString& databasePath)
{
    const QDir dir(folder);
    const QStringList tables = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    const QString temp = databasePath + QStringLiteral(".building");
    QFile::remove(temp);
    {
        Connection db(temp, Connection::Mode::Create);
        WriteTransaction tx(db);
        for (const QString& t : tables)
            compileTable(db, dir.filePath(t));
        db.setUserVersion(1);
        tx.commit();
    }
    QFile::remove(databasePath);
    if (!QFile::rename(temp, databasePath)) {
        QFile::remove(temp);
        throw DataFormatError(QStringLiteral("Не удалось записать %1").arg(databasePath));
    }
}

} // namespace dovrel
