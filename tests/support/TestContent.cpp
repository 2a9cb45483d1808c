/*
 * Builds a content database for a test the way shipped content is built. Each ContentTable is
 * written as a .tsv file in a temporary folder, headed by the first line of the module's shipped
 * table, with its rows escaped as the compiler's unescape expects. The folder is then handed to
 * compileContent.
 */
#include "TestContent.h"

#include "ContentCompiler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dovrel::test {

namespace {

// A field as the table format writes it: tab, line feed and backslash escaped.
QString escaped(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QByteArray shippedColumns(const QString& module, const QString& table)
{
    QFile shipped(QStringLiteral(DOVREL_SOURCE_DIR "/modules/%1/content/%2.tsv").arg(module, table));
    if (!shipped.open(QIODevice::ReadOnly)) {
        // The test is marked failed but goes on with an empty column line, so the first test row
        // stands where the header would be.
        ADD_FAILURE() << "no shipped table " << shipped.fileName().toStdString();
        return {};
    }
    // Only the first line is taken, with its line feed, so the rows appended after it start on
    // lines of their own.
    return shipped.readLine();
}

} // namespace

void compileTestContent(const QString& module, const std::vector<ContentTable>& tables, const QString& databasePath)
{
    QTemporaryDir folder;
    // ASSERT_TRUE returns from this void function on failure, so nothing is compiled.
    ASSERT_TRUE(folder.isValid());
    for (const ContentTable& table : tables) {
        QFile tsv(folder.filePath(table.name + QStringLiteral(".tsv")));
        ASSERT_TRUE(tsv.open(QIODevice::WriteOnly)) << tsv.fileName().toStdString();
        QByteArray text = shippedColumns(module, table.name);
        for (const QStringList& row : table.rows) {
            QStringList fields;
            for (const QString& field : row)
                fields << escaped(field);
            // An empty field stays empty here, and the compiler binds it as NULL.
            text += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        }
        // The QFile closes at the end of each pass, so every table is on disk before compiling.
        tsv.write(text);
    }
    // The database's folder must exist, since the compiler builds its file beside databasePath.
    QDir().mkpath(QFileInfo(databasePath).path());
    compileContent(folder.path(), databasePath);
}

} // namespace dovrel::test
