/*
 * Builds the program folders the Sarvik tests run in. One holds a module database compiled from
 * text tables: either the fixture tables, or a copy of them whose Questions.tsv is replaced by
 * generated or faulty text. The other holds the shipped database and instruction. Tables are
 * copied through the local write and read helpers, which fail the running test when a file cannot
 * be opened.
 */
#include "SarvikTestSupport.h"

#include "ContentCompiler.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace sarvik::test {

namespace {
void write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // ASSERT_TRUE returns only from this void helper, so the caller goes on after a failed open
    // while the test is already marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}
} // namespace

QString fixtureContent()
{
    return QStringLiteral(SARVIK_FIXTURES "/content");
}

SarvikFolder::SarvikFolder(const QString& contentFolder)
{
    QDir().mkpath(folder.file(QStringLiteral("DB/Sarvik")));
    dovrel::compileContent(contentFolder, folder.file(QStringLiteral("DB/Sarvik/content.db")));
}

QString writeContent(const QString& folder, const QByteArray& questions)
{
    QDir().mkpath(folder);
    for (const char* table : {"Questions.tsv", "Cor_man.tsv", "Cor_woman.tsv"})
        write(folder + QLatin1Char('/') + QLatin1String(table),
              read(fixtureContent() + QLatin1Char('/') + QLatin1String(table)));
    if (!questions.isEmpty())
        write(folder + QStringLiteral("/Questions.tsv"), questions);
    return folder;
}

QString writeManyItems(const QString& folder, int n)
{
    QByteArray q = "NumQuestion:INTEGER:PK\tQuestionM:TEXT\tQuestionF:TEXT\tHs:TEXT\tD:TEXT\n";
    // Statement k is keyed "+" on Hs and "-" on D. With n of 0 only the header row is left, and
    // that non-empty text still replaces the fixture's Questions.tsv.
    for (int k = 1; k <= n; ++k)
        q += QStringLiteral("%1\tУтверждение %1 (м)\tУтверждение %1 (ж)\t+\t-\n").arg(k).toUtf8();
    return writeContent(folder, q);
}

} // namespace sarvik::test

#include <QApplication>
#include <QWidget>
#include <QTimer>

namespace sarvik::test {

ShippedFolder::ShippedFolder()
{
    folder.copyFromDist(QStringLiteral("DB/Sarvik/content.db"));
    folder.copyFromDist(QStringLiteral("Sarvik_Instr.html"));
}

} // namespace sarvik::test
