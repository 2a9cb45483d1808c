#include "ContentCompiler.h"
#include "Database.h"
#include "TestContent.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

using namespace dovrel;

TEST(ContentCompiler, BuildsTypedTablesWithEscapesAndNulls)
{
    test::TempProgramFolder folder;
    // Row 1 carries the three escapes, a real 1.5 and "+"; a blank line follows, then row 2 whose
    // last two fields are empty.
    folder.writeFile(QStringLiteral("content/Items.tsv"),
                     "# a comment\nId:INTEGER:PK\tText:TEXT\tWeight:REAL\tKey:TEXT\n"
                     "1\tПервый\\tшаг\\nи \\\\\t1.5\t+\n\n2\tВторой\t\t\n");
    compileContent(folder.file(QStringLiteral("content")), folder.file(QStringLiteral("DB/content.db")));
    Connection db(folder.file(QStringLiteral("DB/content.db")), Connection::Mode::ReadOnly);
    auto q = db.prepare(QStringLiteral("SELECT Id, Text, Weight, Key, typeof(Weight) FROM Items ORDER BY Id"));
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 1);
    EXPECT_EQ(columnText(q.getColumn(1)), QStringLiteral("Первый\tшаг\nи \\"));
    EXPECT_DOUBLE_EQ(q.getColumn(2).getDouble(), 1.5);
    EXPECT_EQ(columnText(q.getColumn(3)), QStringLiteral("+"));
    ASSERT_TRUE(q.executeStep());
    // Row 2's empty Weight and Key fields are stored as NULL, not as zero or empty text, and the
    // blank line made no row.
    EXPECT_TRUE(q.getColumn(2).isNull());
    EXPECT_TRUE(q.getColumn(3).isNull());
    EXPECT_FALSE(q.executeStep());
}

// Test content: the shipped table's columns with the test's rows, every character kept, an empty field NULL.
TEST(ContentCompiler, TestContentHasTheShippedColumnsAndKeepsItsTexts)
{
    test::TempProgramFolder folder;
    const QString path = folder.file(QStringLiteral("DB/Colvane/content.db"));
    // A real tab, a newline, a backslash and the two characters backslash and n must all come back
    // unchanged, so the helper has to write them escaped.
    const QString text = QStringLiteral("Пара\tс табуляцией\nи \\ косой\\n");
    // The helper takes a module name and, per table, rows whose fields follow the shipped column
    // order; QString() stands for an empty field, which becomes NULL.
    test::compileTestContent(
        QStringLiteral("colvane"),
        {{QStringLiteral("Interpret"),
          {{QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("3"), QStringLiteral("4"), text},
           {QStringLiteral("2"), QString(), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("x")}}}},
        path);
    Connection db(path, Connection::Mode::ReadOnly);
    QStringList columns;
    auto info = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info('Interpret') ORDER BY cid"));
    while (info.executeStep())
        columns << columnText(info.getColumn(0));
    EXPECT_EQ(columns, (QStringList{QStringLiteral("ID_Rec"), QStringLiteral("Group"), QStringLiteral("First_Val"),
                                    QStringLiteral("Second_Val"), QStringLiteral("Interpret")}));
    // Group is quoted because GROUP is a reserved word.
    auto q = db.prepare(QStringLiteral("SELECT \"Group\", First_Val, Interpret FROM Interpret ORDER BY ID_Rec"));
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(1).getInt(), 3);
    EXPECT_EQ(columnText(q.getColumn(2)), text);
    ASSERT_TRUE(q.executeStep());
    EXPECT_TRUE(q.getColumn(0).isNull());
    EXPECT_FALSE(q.executeStep());
}

TEST(ContentCompiler, FaultNamesTheLineAndLeavesTheOldDatabase)
{
    test::TempProgramFolder folder;
    // The old "database" is three plain bytes, so any replacement would show in the bytes read
    // back.
    folder.writeFile(QStringLiteral("DB/content.db"), "old");
    // Refused in turn: a text in an INTEGER column, a row with more fields than the header, and an
    // unknown type.
    for (const QByteArray& bad : {QByteArray("Id:INTEGER\tN:INTEGER\n1\tx\n"), QByteArray("Id:INTEGER\n1\t2\n"),
                                  QByteArray("Id:NUMBER\n1\n")}) {
        folder.writeFile(QStringLiteral("content/T.tsv"), bad);
        try {
            compileContent(folder.file(QStringLiteral("content")), folder.file(QStringLiteral("DB/content.db")));
            ADD_FAILURE() << "accepted: " << bad.toStdString();
        } catch (const DataFormatError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("T.tsv"))) << e.what();
        }
        QFile f(folder.file(QStringLiteral("DB/content.db")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
    }
}

namespace {

// The tables a content database holds, as "Table:rows" in name order; empty when it cannot be read.
QStringList tablesOf(const QString& path)
{
    // Any failure yields an empty list: integrity_check must return "ok" in its first row, and
    // exceptions from opening or reading are caught, so a missing or damaged file compares as
    // empty.
    QStringList out;
    try {
        Connection db(path, Connection::Mode::ReadOnly);
        auto check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        if (!check.executeStep() || columnText(check.getColumn(0)) != QLatin1String("ok"))
            return {};
        auto q = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (q.executeStep()) {
            const QString table = columnText(q.getColumn(0));
            // Table names come from the file, so they are quoted before going into the SQL.
            auto count = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
            count.executeStep();
            out << QStringLiteral("%1:%2").arg(table).arg(count.getColumn(0).getInt());
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

} // namespace

TEST(ContentCompiler, AKillBetweenWritingAndReplacingLeavesTheOldContentWhole)
{
    test::TempProgramFolder folder;
    const QString db = folder.file(QStringLiteral("DB/content.db"));
    folder.writeFile(QStringLiteral("old/Keys.tsv"), "Id:INTEGER:PK\n1\n2\n");
    compileContent(folder.file(QStringLiteral("old")), db);
    folder.writeFile(QStringLiteral("new/Keys.tsv"), "Id:INTEGER:PK\n1\n2\n3\n");
    folder.writeFile(QStringLiteral("new/Norm.tsv"), "Id:INTEGER:PK\n1\n");

    // The run dies with the new database complete beside the old one, about to put it in place.
    EXPECT_EXIT(compileContent(folder.file(QStringLiteral("new")), db, [] { raise(SIGKILL); }),
                ::testing::KilledBySignal(SIGKILL), "");
    // EXPECT_EXIT ran the compile in a child process that the hook killed just before replacing;
    // the target still holds only Keys with two rows.
    EXPECT_EQ(tablesOf(db), QStringList{QStringLiteral("Keys:2")});

    // The next run replaces it, and what the killed one left goes.
    compileContent(folder.file(QStringLiteral("new")), db);
    EXPECT_EQ(tablesOf(db), (QStringList{QStringLiteral("Keys:3"), QStringLiteral("Norm:1")}));
    // Only content.db remains in DB, so what the killed run wrote beside it was cleared by the
    // next run.
    EXPECT_EQ(QDir(folder.file(QStringLiteral("DB"))).entryList(QDir::Files),
              QStringList{QStringLiteral("content.db")});
}

TEST(ContentCompiler, NoTablesToCompileIsRefusedAndTheContentKept)
{
    test::TempProgramFolder folder;
    const QString db = folder.file(QStringLiteral("DB/content.db"));
    folder.writeFile(QStringLiteral("old/Keys.tsv"), "Id:INTEGER:PK\n1\n");
    compileContent(folder.file(QStringLiteral("old")), db);
    QDir().mkpath(folder.file(QStringLiteral("empty")));
    folder.writeFile(QStringLiteral("notables/readme.txt"), "no tables here");
    // A folder that does not exist, an empty one, and one holding only a file that is not .tsv.
    for (const char* source : {"missing", "empty", "notables"}) {
        QProcess tool;
        // The command-line tool runs as its own process; DOVREL_CONTENT_TOOL is its path, set when
        // the tests are built, and each run may take up to 30000 ms.
        tool.start(QStringLiteral(DOVREL_CONTENT_TOOL), {folder.file(QString::fromLatin1(source)), db});
        ASSERT_TRUE(tool.waitForFinished(30000)) << source;
        // The tool must fail, name the source folder in its error output, say the database is
        // unchanged, and leave Keys with its one row.
        EXPECT_NE(tool.exitCode(), 0) << source;
        const QString said = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(said.contains(folder.file(QString::fromLatin1(source)))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("не изменена"))) << said.toStdString();
        EXPECT_EQ(tablesOf(db), QStringList{QStringLiteral("Keys:1")}) << source;
    }
}

TEST(ContentCompiler, ABadTableIsToldByFileAndLineInRussian)
{
    // Lines are counted as they stand in the file, comment and blank lines included.
    const struct {
        const char* file;
        QByteArray text;
        const char* where; // file and line the message names
        const char* fault; // a word of the Russian message
    } cases[] = {
        {"Keys.tsv", "Id:INTEGER:PK\tN:INTEGER:PK\n", "Keys.tsv, строка 1", "ключ"},
        {"Keys.tsv", "# keys\nId:INTEGER\tid:TEXT\n", "Keys.tsv, строка 2", "дважды"},
        {"Keys.tsv", "Id:INTEGER:PK\tN:TEXT\n1\ta\n\n1\tb\n", "Keys.tsv, строка 4", "«1»"},
        {"Keys.tsv", "Id:INTEGER\n1\n\xC3\x28\n", "Keys.tsv, строка 3", "UTF-8"},
        {"Keys.tsv", QByteArray("Id:TEXT\nab\0c\n", 13), "Keys.tsv, строка 2", "нулевой"},
        {"Keys.tsv", "Id:INTEGER:KEY\n", "Keys.tsv, строка 1", "описание"},
        {"sqlite_stat1.tsv", "Id:INTEGER\n", "sqlite_stat1.tsv", "имя таблицы"},
    };
    for (const auto& c : cases) {
        test::TempProgramFolder folder;
        folder.writeFile(QStringLiteral("content/") + QString::fromLatin1(c.file), c.text);
        try {
            compileContent(folder.file(QStringLiteral("content")), folder.file(QStringLiteral("DB/content.db")));
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const DataFormatError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.where))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault))) << e.what();
        }
        // After a refusal nothing at all is left in DB, neither the database nor a partial file.
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("DB/content.db")))) << c.where;
        EXPECT_TRUE(QDir(folder.file(QStringLiteral("DB"))).isEmpty()) << "no half-built file is left";
    }
    // Two files making one table (the engine keeps table names without regard to case).
    test::TempProgramFolder folder;
    // The two names differ only in case, which SQLite's table names ignore, so the message must
    // name both files.
    folder.writeFile(QStringLiteral("content/Keys.tsv"), "Id:INTEGER\n");
    folder.writeFile(QStringLiteral("content/keys.tsv"), "Id:INTEGER\n");
    try {
        compileContent(folder.file(QStringLiteral("content")), folder.file(QStringLiteral("DB/content.db")));
        ADD_FAILURE() << "two files made one table";
    } catch (const DataFormatError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Keys.tsv"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("keys.tsv"))) << e.what();
    }
}
