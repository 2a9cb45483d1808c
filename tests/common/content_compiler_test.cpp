#include "ContentCompiler.h"
#include "Database.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dovrel;

TEST(ContentCompiler, BuildsTypedTablesWithEscapesAndNulls)
{
    test::TempProgramFolder folder;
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
    EXPECT_TRUE(q.getColumn(2).isNull());
    EXPECT_TRUE(q.getColumn(3).isNull());
    EXPECT_FALSE(q.executeStep());
}

TEST(ContentCompiler, FaultNamesTheLineAndLeavesTheOldDatabase)
{
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("DB/content.db"), "old");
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
