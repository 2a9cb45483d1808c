/*
 * Checks the shared helpers one behaviour per test: Russian date texts, a clock tests can pin, the
 * module list, identifier checks and quoting, scripted dialogs, the decoding and range checks of
 * stored values, the examinee's sex passed from the shell, replacing a file in one step and
 * clearing old export folders. State lives in scoped objects. TempProgramFolder gives a program
 * folder for the test's life. FixedClock sets what today() and the age checks see until it is
 * destroyed. ScriptedDialogs answers and records dialogs while it exists.
 */
#include "Clock.h"
#include "Database.h"
#include "Dialogs.h"
#include "FileReplace.h"
#include "ModuleExaminee.h"
#include "ModuleList.h"
#include "RuDate.h"
#include "StoredValue.h"
#include "TestSupport.h"
#include "ToExcel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace dovrel;

TEST(RuDate, RussianFormsWhateverTheLocale)
{
    // The default locale is set to English so that Russian month names can only come from the date
    // helpers themselves; the last line restores the system locale, and because EXPECT failures do
    // not stop the test it is reached either way.
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(longDate(QDate(2003, 3, 5)), QStringLiteral("5 марта 2003"));
    EXPECT_EQ(longDate(QDate(2026, 12, 31)), QStringLiteral("31 декабря 2026"));
    EXPECT_EQ(shortDate(QDate(2003, 3, 5)), QStringLiteral("05.03.2003"));
    // The expected text ends in a space after the time, and the comparison is exact.
    EXPECT_EQ(longDateTime(QDateTime(QDate(2003, 5, 1), QTime(9, 7))), QStringLiteral("1 мая 2003, 09:07 "));
    EXPECT_EQ(longDate(QDate()), QString());
    EXPECT_EQ(fromIsoDate(QStringLiteral("2003-03-05")), QDate(2003, 3, 5));
    // Only the ISO form is read: a dotted day.month.year text gives an invalid date.
    EXPECT_FALSE(fromIsoDate(QStringLiteral("05.03.2003")).isValid());
    QLocale::setDefault(QLocale::system());
}

TEST(Clock, TestsCanFixIt)
{
    {
        // Inside this block today() reports the pinned date; once the block closes the real clock
        // is back, which the check below sees as any date but this one.
        test::FixedClock clock(QDateTime(QDate(2003, 3, 5), QTime(10, 0)));
        EXPECT_EQ(today(), QDate(2003, 3, 5));
    }
    EXPECT_NE(today(), QDate(2003, 3, 5));
}

TEST(ModuleList, SectionsInFileOrderWithCaseInsensitiveKeys)
{
    test::TempProgramFolder folder;
    // The file has a ';' comment line, ZETA before ALPHA, a lower-case key, spaces around '=' and
    // a blank line between sections.
    folder.writeFile(
        QStringLiteral("Dovrel_Mod.ini"),
        "; modules\n[ZETA]\nmenu=ZETA\nCaption=Тест Z\n\n[ALPHA]\nModule = Alpha.so\nShortCaption=Альфа\n");
    const auto sections = readModuleList(moduleListPath());
    // Sections come back in file order, not sorted, so ZETA stays first.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, QStringLiteral("ZETA"));
    // Keys are matched without regard to case: the file says "menu".
    EXPECT_EQ(sections[0].value(QStringLiteral("Menu")), QStringLiteral("ZETA"));
    EXPECT_EQ(sections[0].value(QStringLiteral("Caption")), QStringLiteral("Тест Z"));
    // The spaces around '=' in "Module = Alpha.so" are dropped; a key the section lacks gives an
    // empty string, and a missing file gives an empty list rather than an exception.
    EXPECT_EQ(sections[1].value(QStringLiteral("module")), QStringLiteral("Alpha.so"));
    EXPECT_EQ(sections[1].value(QStringLiteral("Menu")), QString());
    EXPECT_TRUE(readModuleList(folder.file(QStringLiteral("absent.ini"))).empty());
}

TEST(Database, IdentifiersFromConfigurationAreCheckedAndQuoted)
{
    for (const char* good : {"QUINDAR", "_x1", "Colvane_2"})
        EXPECT_TRUE(isIdentifier(QString::fromUtf8(good))) << good;
    // Each refused name has an empty text, a leading digit, a space, a semicolon, Cyrillic
    // letters, a hyphen or a double quote; the accepted ones are ASCII letters, digits and
    // underscores not starting with a digit.
    for (const char* bad : {"", "1ABC", "A B", "FIO;DROP TABLE USER", "ТЕСТ", "a-b", "x\"y"})
        EXPECT_FALSE(isIdentifier(QString::fromUtf8(bad))) << bad;
    // Quoting wraps the name in double quotes, so a reserved word such as GROUP can be used, and
    // doubles any quote inside: a"b becomes "a""b".
    EXPECT_EQ(quoteIdentifier(QStringLiteral("GROUP")), QStringLiteral("\"GROUP\""));
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

TEST(Dialogs, ScriptedAnswersAndRecords)
{
    // While it exists, ScriptedDialogs answers instead of the user: each queued answer or text
    // serves one dialog, and every dialog shown is recorded for last().
    ScriptedDialogs dialogs;
    dialogs.answer(BoxAnswer::Yes);
    EXPECT_TRUE(Dialogs::confirmDeletion(nullptr, QStringLiteral("Удалить?")));
    // The queued Yes went to the first call; with nothing queued the box's own default, No, is
    // taken.
    EXPECT_FALSE(Dialogs::confirmDeletion(nullptr, QStringLiteral("Удалить?"))); // default No
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Подтверждение удаления"));
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    // guarded catches the DbError from the lambda, returns false and shows its message as an
    // unforeseen error.
    EXPECT_FALSE(guarded(nullptr, [] { throw DbError(QStringLiteral("Сбой")); }));
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Сбой"));
    dialogs.type(QStringLiteral("Группа"));
    EXPECT_EQ(Dialogs::askText(nullptr, QStringLiteral("Т"), QStringLiteral("Имя")), QStringLiteral("Группа"));
    // The one queued text went to the first call; the second gets none and returns an empty
    // optional, as a cancelled input would.
    EXPECT_FALSE(Dialogs::askText(nullptr, QStringLiteral("Т"), QStringLiteral("Имя")).has_value());
}

TEST(StoredValues, TextsAreReadWholeAndDamageIsSeen)
{
    auto db = Connection::inMemory();
    auto q = db->prepare(QStringLiteral("SELECT CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT)"));
    // The explicit length 5 keeps the bytes 1, 1, NUL, 2, 2; the literal is split so the NUL
    // escape is not read together with the following digits as one octal escape.
    q.bind(1, std::string("11\0"
                          "22",
                          5));
    q.bind(2, std::string("\xD0\x9C\xFF", 3)); // "М" and a byte that is not UTF-8
    q.bind(3, std::string("Мужской"));
    ASSERT_TRUE(q.executeStep());
    // columnText goes by the stored byte count, so the NUL stays inside the text instead of ending
    // it.
    const QString withNul = columnText(q.getColumn(0));
    EXPECT_EQ(withNul.size(), 5) << "a NUL does not end the text";
    EXPECT_FALSE(isSoundText(withNul));
    EXPECT_FALSE(isSoundText(columnText(q.getColumn(1))));
    EXPECT_TRUE(isSoundText(columnText(q.getColumn(2))));
}

TEST(StoredValues, ExcerptsAreShortAndShowControlCharacters)
{
    EXPECT_EQ(excerpt(QStringLiteral("2/4/3")), QStringLiteral("2/4/3"));
    // The NUL and the tab each appear as U+FFFD, the replacement character in the expected text.
    EXPECT_EQ(excerpt(QStringLiteral("ab") + QChar(0) + QStringLiteral("c\td")), QStringLiteral("ab�c�d"));
    // 1 << 20 is 1048576 sevens; the excerpt keeps the first 60 and adds an ellipsis.
    const QString huge = QString(1 << 20, QLatin1Char('7'));
    EXPECT_EQ(excerpt(huge), QString(60, QLatin1Char('7')) + QStringLiteral("…"));
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString(59, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("y");
    // The four UTF-8 bytes are one character taking two UTF-16 units, the 60th and 61st; cutting
    // at 60 would split it, so the excerpt stops after the 59 x's.
    EXPECT_EQ(excerpt(emoji), QString(59, QLatin1Char('x')) + QStringLiteral("…"));
}

TEST(StoredValues, WholeNumbersAreCheckedForTypeAndRange)
{
    auto db = Connection::inMemory();
    // Table t has INTEGER affinity: SQLite stores '31' as the integer 31, while 'abc', '%1', 30.7
    // and the two-byte blob keep their own types.
    db->exec(QStringLiteral("CREATE TABLE t (n INTEGER, v INTEGER)"));
    db->exec(QStringLiteral("INSERT INTO t VALUES (1, 30), (2, NULL), (3, 'abc'), (4, 30.7), (5, 1099511627776), "
                            "(6, 4), (7, x'0102'), (8, '31'), (9, '%1')"));
    // A server keeps the numbers that protection encrypts in text columns: taken there in the one form a number is
    // written.
    db->exec(QStringLiteral("CREATE TABLE s (n INTEGER, v TEXT)"));
    // Table s has TEXT affinity, so its values stay text and must be written exactly as a number
    // is: a leading space, a leading zero or an empty text is refused, and 121 is above the range.
    db->exec(QStringLiteral("INSERT INTO s VALUES (10, '42'), (11, ' 42'), (12, '042'), (13, ''), (14, '121')"));
    // Each case names a row and either a value (nullopt for NULL) with an empty fault, or a
    // fragment the DataFormatError message must contain; the allowed range is 5 to 120.
    const struct {
        int row;
        std::optional<qint64> value; // nothing: NULL
        const char* fault;           // empty: accepted
    } cases[] = {{1, 30, ""},
                 {2, std::nullopt, ""},
                 {3, {}, "«abc» не является целым числом от 5 до 120"},
                 {4, {}, "«30.7»"},
                 {5, {}, "«1099511627776»"},
                 {6, {}, "«4»"},
                 {7, {}, "двоичные данные, 2 байт"},
                 {8, 31, ""}, // a text that the column's type turned into a number when it was stored
                 {9, {}, "«%1» не является целым числом от 5 до 120"},
                 {10, 42, ""},
                 {11, {}, "« 42»"},
                 {12, {}, "«042»"},
                 {13, {}, "«» не является целым числом"},
                 {14, {}, "«121»"}};
    for (const auto& c : cases) {
        // Rows 1–9 are in t and 10–14 in s, so with ?1 bound once the union yields exactly one
        // row.
        auto q = db->prepare(QStringLiteral("SELECT v FROM t WHERE n = ?1 UNION ALL SELECT v FROM s WHERE n = ?1"));
        q.bind(1, c.row);
        ASSERT_TRUE(q.executeStep());
        try {
            EXPECT_EQ(storedInteger(q.getColumn(0), 5, 120), c.value) << c.row;
            EXPECT_STREQ(c.fault, "") << c.row;
        } catch (const DataFormatError& e) {
            // The *c.fault term matters: every message contains the empty string, so without it a
            // case meant to pass would also pass by throwing.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault)) && *c.fault) << c.row << ": " << e.what();
        }
    }
}

TEST(ModuleExaminee, ADamagedSexFromTheShellIsRefusedNamingTheExaminee)
{
    const QByteArray fio = "Орлова Мария";
    for (const QByteArray& sex : {QByteArray("М"), QByteArray("Ж"), QByteArray("")}) {
        ModuleExaminee e;
        e.setExaminee(test::manParams(7, fio, sex.constData(), 30, "", ""));
        EXPECT_EQ(e.ExamineeSex, QString::fromUtf8(sex));
    }
    // "М\0Ж" as the shell hands it over, and bytes that are not UTF-8.
    for (const QByteArray& sex : {QByteArray("М\xEF\xBF\xBDЖ"), QByteArray("\xD0")}) {
        ModuleExaminee e;
        try {
            e.setExaminee(test::manParams(7, fio, sex.constData(), 30, "", ""));
            ADD_FAILURE() << "accepted: " << sex.toStdString();
        } catch (const DataFormatError& error) {
            // The message begins by naming the examinee, so the user learns whose record holds the
            // value.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Пол тестируемого «Орлова Мария»"))) << error.what();
        }
    }
}

TEST(FileReplace, TheTargetIsReplacedInOneStep)
{
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("target"), "old");
    folder.writeFile(QStringLiteral("finished"), "new");
    // The target then holds the new bytes and the source name is gone; with a missing source the
    // call returns false, fills the reason and leaves the target in place.
    ASSERT_TRUE(replaceFile(folder.file(QStringLiteral("finished")), folder.file(QStringLiteral("target"))));
    QFile target(folder.file(QStringLiteral("target")));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("finished"))));

    QString why;
    EXPECT_FALSE(replaceFile(folder.file(QStringLiteral("absent")), folder.file(QStringLiteral("target")), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("target"))));
}

TEST(ExportFolders, OnlyTheUsersOwnOldExportFoldersAreRemoved)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    // Makes a folder of empty files and leaves the first owner-read-only, so clearing a folder
    // must also remove a read-only file.
    const auto folderWith = [&](const QString& name, const QStringList& files) {
        dir.mkpath(name);
        for (const QString& f : files) {
            QFile file(dir.filePath(name + QLatin1Char('/') + f));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QFile::setPermissions(dir.filePath(name + QStringLiteral("/") + files.value(0)), QFileDevice::ReadOwner);
    };
    // "Dovrel-" plus six letters or digits is the name that is cleared; this folder also holds a
    // lock file whose name starts with a dot.
    folderWith(QStringLiteral("Dovrel-a1B2c3"),
               {QStringLiteral("Список 2003-03-05 14-07-09.xlsx"), QStringLiteral(".~lock.Список.xlsx#")});
    folderWith(QStringLiteral("Dovrel-zzzzzz"), {QStringLiteral("book.xlsx")});
    folderWith(QStringLiteral("Dovrel-nested"), {QStringLiteral("book.xlsx")});
    dir.mkpath(QStringLiteral("Dovrel-nested/inner"));
    folderWith(QStringLiteral("Dovrel-abc"), {QStringLiteral("book.xlsx")});    // not the layer's name
    folderWith(QStringLiteral("Sarvik-a1B2c3"), {QStringLiteral("chart.png")}); // another folder's
    folderWith(QStringLiteral("precious"), {QStringLiteral("data.db")});
    // A link named like an export folder points at "precious"; it is kept, and what it reaches is
    // left alone.
    QFile::link(dir.filePath(QStringLiteral("precious")), dir.filePath(QStringLiteral("Dovrel-link00")));
    QFile plain(dir.filePath(QStringLiteral("Dovrel-file00")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Made just now: nothing is a day old yet.
    EXPECT_EQ(removeOldExportFolders(temp.path()), 0);
    EXPECT_TRUE(dir.exists(QStringLiteral("Dovrel-a1B2c3")));

    // With the clock 25 hours ahead every folder is over a day old, and exactly Dovrel-a1B2c3 and
    // Dovrel-zzzzzz go; nested, short-named, foreign, link and plain-file entries stay.
    test::FixedClock later(QDateTime::currentDateTime().addSecs(25 * 3600));
    EXPECT_EQ(removeOldExportFolders(temp.path()), 2);
    // Hidden and system entries are listed too, so a dot file or broken link left behind would
    // show.
    QStringList left = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Dovrel-abc"), QStringLiteral("Dovrel-file00"),
                                 QStringLiteral("Dovrel-link00"), QStringLiteral("Dovrel-nested"),
                                 QStringLiteral("Sarvik-a1B2c3"), QStringLiteral("precious")}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("precious/data.db")))) << "a link is not followed";

#if defined(Q_OS_UNIX)
    // Another user's folder of the same name is theirs (only the superuser could remove it at all).
    if (::getuid() == 0) {
        folderWith(QStringLiteral("Dovrel-other1"), {QStringLiteral("book.xlsx")});
        const QByteArray other = QFile::encodeName(dir.filePath(QStringLiteral("Dovrel-other1")));
        ASSERT_EQ(::chown(other.constData(), 65534, 65534), 0);
        // The folder is old enough by the pinned clock and the superuser could delete it, yet it
        // is kept because another user owns it.
        EXPECT_EQ(removeOldExportFolders(temp.path()), 0);
        EXPECT_TRUE(dir.exists(QStringLiteral("Dovrel-other1")));
    }
#endif
}
