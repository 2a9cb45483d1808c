/*
 * Compiles a folder of tab-separated table files into an SQLite content database. tableFiles
 * checks the folder and the table names before anything is written. compileContent builds every
 * table in one write transaction into a ".building" file beside the target. compileTable reads a
 * file line by line: the first line that is neither blank nor a comment is the header, which
 * creates the table and prepares its insert, and each later line becomes one row. Only after
 * commit is the new file put in place of the old one, so a failed run leaves the existing database
 * as it was. Each fault is a DataFormatError naming the file and, where known, the line.
 */
#include "ContentCompiler.h"

#include "Database.h"
#include "FileReplace.h"
#include "StoredValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace dovrel {

namespace {

struct ColumnDef {
    QString name;
    QString type;
    // Set only for the column marked PK, which must be INTEGER.
    bool key = false;
};

// Undoes the three escapes \t, \n and \\; a backslash before any other character, or at the end of
// the field, is kept as it is.
QString unescape(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        // The bound check keeps a trailing backslash from reading past the end.
        if (c == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar n = field[i + 1];
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

[[noreturn]] void fail(const QString& file, int line, const QString& what)
{
    throw DataFormatError(
        QStringLiteral("%1, строка %2: %3").arg(QDir::toNativeSeparators(file), QString::number(line), what));
}

[[noreturn]] void failFile(const QString& file, const QString& what)
{
    throw DataFormatError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), what));
}

// The table a file makes. SQLite keeps names without regard to case and reserves those beginning with "sqlite_".
QString tableName(const QString& path)
{
    // For example, "Words.tsv" gives the table Words.
    const QString table = QFileInfo(path).completeBaseName();
    if (!isIdentifier(table) || table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        failFile(path, QStringLiteral("недопустимое имя таблицы «%1»").arg(table));
    return table;
}

// The columns of a header line; a fault names the line.
std::vector<ColumnDef> readHeader(const QStringList& fields, const QString& path, int lineNo)
{
    std::vector<ColumnDef> columns;
    for (const QString& f : fields) {
        // Each field is name:type or name:type:PK; for example, "id:integer:pk" gives name id,
        // type INTEGER and key true. A missing type is an empty text, which fails the check below.
        const QStringList parts = f.trimmed().split(QLatin1Char(':'));
        ColumnDef c;
        c.name = parts.value(0);
        c.type = parts.value(1).toUpper();
        c.key = parts.size() > 2 && parts[2].compare(QLatin1String("PK"), Qt::CaseInsensitive) == 0;
        // The check refuses a name that is not an identifier, more than three parts, a third part
        // other than PK, a type other than INTEGER, TEXT or REAL, and a key that is not INTEGER.
        if (!isIdentifier(c.name) || parts.size() > 3 || (parts.size() == 3 && !c.key) ||
            (c.type != QLatin1String("INTEGER") && c.type != QLatin1String("TEXT") &&
             c.type != QLatin1String("REAL")) ||
            (c.key && c.type != QLatin1String("INTEGER")))
            fail(path, lineNo, QStringLiteral("неверное описание столбца «%1»").arg(excerpt(f)));
        for (const ColumnDef& before : columns) {
            // Names are compared without regard to case, as SQLite treats them.
            if (before.name.compare(c.name, Qt::CaseInsensitive) == 0)
                fail(path, lineNo, QStringLiteral("столбец «%1» описан дважды").arg(c.name));
            if (before.key && c.key)
                fail(path, lineNo, QStringLiteral("первичным ключом может быть только один столбец"));
        }
        columns.push_back(c);
    }
    return columns;
}

// One line of the file as text, without its line end. Lines are checked as bytes: QTextStream would turn bytes
// that are not UTF-8 into U+FFFD and keep a NUL, and either would go into the content unnoticed.
QString decodeLine(QByteArray bytes, const QString& path, int lineNo)
{
    if (lineNo == 1 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3); // a byte order mark
    // Both \n and \r are stripped, so files with CRLF line ends read the same.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    // Stateless decoding treats each line on its own and records invalid sequences in hasError.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString line = utf8.decode(bytes);
    if (utf8.hasError() || bytes.contains('\0'))
        fail(path, lineNo, QStringLiteral("строка не в кодировке UTF-8 или содержит нулевой знак"));
    return line;
}

void compileTable(Connection& db, const QString& path)
{
    const QString table = tableName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failFile(path, QStringLiteral("файл не читается"));

    std::vector<ColumnDef> columns;
    // The statement exists only once the header line has been read.
    std::optional<Statement> insert;
    int lineNo = 0;
    while (!file.atEnd()) {
        const QString line = decodeLine(file.readLine(), path, ++lineNo);
        // A comment must have '#' as its very first character. Blank and comment lines are skipped
        // both before and after the header.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (columns.empty()) {
            columns = readHeader(fields, path, lineNo);
            QStringList defs;
            QStringList names;
            for (const ColumnDef& c : columns) {
                // Columns id:INTEGER:PK and word:TEXT give the definitions "id INTEGER PRIMARY
                // KEY, word TEXT", with names quoted, and an insert with one ? per column.
                defs << quoteIdentifier(c.name) + QLatin1Char(' ') + c.type +
                            (c.key ? QStringLiteral(" PRIMARY KEY") : QString());
                names << quoteIdentifier(c.name);
            }
            try {
                db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(quoteIdentifier(table), defs.join(QStringLiteral(", "))));
                insert.emplace(
                    db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                        QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")))));
            } catch (const DbEngineError& e) {
                fail(path, lineNo, QStringLiteral("таблица не создаётся: %1").arg(e.message()));
            }
            continue;
        }
        // Splitting on tabs keeps empty fields, so a stray trailing tab adds a field and makes the
        // count wrong.
        if (fields.size() != static_cast<qsizetype>(columns.size()))
            fail(path, lineNo,
                 QStringLiteral("ожидалось полей: %1, получено: %2").arg(columns.size()).arg(fields.size()));
        // The statement is reset before each row is bound again.
        insert->reset();
        std::optional<QString> key;
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const QString value = unescape(fields[i]);
            if (columns[i].key)
                key = value;
            // An empty field, once unescaped, is bound as NULL whatever the column's type.
            if (value.isEmpty()) {
                insert->bind(i + 1);
                continue;
            }
            bool ok = true;
            if (columns[i].type == QLatin1String("INTEGER")) {
                // Surrounding spaces are allowed. A fraction or a number out of range fails the
                // conversion.
                const qint64 v = value.trimmed().toLongLong(&ok);
                insert->bind(i + 1, static_cast<int64_t>(v));
            } else if (columns[i].type == QLatin1String("REAL")) {
                const double v = value.trimmed().toDouble(&ok);
                // A text that parses to infinity or NaN is refused.
                ok = ok && std::isfinite(v);
                insert->bind(i + 1, v);
            } else {
                // Text is bound untrimmed, as UTF-8.
                insert->bind(i + 1, value.toStdString());
            }
            // The bad value has already been bound, but fail throws before exec, so the row is
            // never written.
            if (!ok)
                fail(path, lineNo, QStringLiteral("в столбце %1 не число: «%2»").arg(columns[i].name, excerpt(value)));
        }
        try {
            insert->exec();
        } catch (const DbEngineError& e) {
            // The key message is used only for a duplicate in a table with a key column; fail
            // never returns, so other errors fall through to the general message.
            if (e.failure() == DbEngineError::Failure::DuplicateKey && key)
                fail(path, lineNo, QStringLiteral("значение ключа «%1» уже встречалось").arg(excerpt(*key)));
            fail(path, lineNo, QStringLiteral("строка не записывается: %1").arg(e.message()));
        }
    }
    // A file holding only blank or comment lines is refused, and the message names its last line.
    if (columns.empty())
        fail(path, lineNo, QStringLiteral("нет строки заголовка"));
}

// The tables of the folder, checked before anything is written: there must be some, each under its own name.
QStringList tableFiles(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // These checks run before the build starts, so any fault here leaves the database unchanged.
    if (!QFileInfo(folder).isDir())
        throw DataFormatError(QStringLiteral("Папка таблиц «%1» не найдена. База содержания не изменена.").arg(shown));
    const QDir dir(folder);
    // Files are sorted by name, so tables are compiled in a fixed order; QDir::Files leaves out
    // folders.
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw DataFormatError(
            QStringLiteral("В папке «%1» нет таблиц (файлов *.tsv). База содержания не изменена.").arg(shown));
    QStringList paths;
    QStringList names;
    for (const QString& f : files) {
        const QString path = dir.filePath(f);
        const QString table = tableName(path);
        // names and files share their indices, since each file is either appended or ends the run;
        // so Words.tsv and words.tsv clash, and the message names the earlier file.
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(table, Qt::CaseInsensitive) == 0)
                failFile(path, QStringLiteral("таблица «%1» уже задана файлом %2").arg(table, files[i]));
        names << table;
        paths << path;
    }
    return paths;
}

} // namespace

void compileContent(const QString& folder, const QString& databasePath, const std::function<void()>& beforeReplace)
{
    const QStringList tables = tableFiles(folder);
    // For a target content.db the build file is content.db.building.
    const QString temp = databasePath + QStringLiteral(".building");
    // A run killed on the way may have left its file and its journal: the journal would be played into the new file.
    const auto removeTemp = [&] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    removeTemp();
    try {
        {
            Connection db(temp, Connection::Mode::Create);
            WriteTransaction tx(db);
            for (const QString& t : tables)
                compileTable(db, t);
            // The user version is set inside the same transaction as the tables.
            db.setUserVersion(1);
            tx.commit();
        }
        // beforeReplace runs once the new file is complete and before the target is touched; if it
        // throws, the build file is removed as well.
        if (beforeReplace)
            beforeReplace();
        QString why;
        if (!replaceFile(temp, databasePath, &why))
            throw DataFormatError(
                QStringLiteral("Не удалось записать %1: %2").arg(QDir::toNativeSeparators(databasePath), why));
    } catch (...) {
        removeTemp();
        throw;
    }
}

} // namespace dovrel
