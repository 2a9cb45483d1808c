// Backups of a data folder and their restore (DataBackup), and the restore tool as an administrator runs it: taken
// while another program writes, the databases copied as of one moment; a backup that is not whole is refused; a
// restore replaces what holds data only when the user agreed.
#include "Clock.h"
#include "DataBackup.h"
#include "Database.h"
#include "DatabaseCopy.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace dovrel;
using namespace dovrel::test;

namespace {

// Runs statements in a database file, made when missing (its folder too).
void run(const QString& path, const QString& sql)
{
    QDir().mkpath(QFileInfo(path).path());
    Connection(path, Connection::Mode::Create).exec(sql);
}

// The values of one column, in key order.
QStringList valuesOf(const QString& path, const QString& sql)
{
    Connection db(path, Connection::Mode::ReadOnly);
    Statement q = db.prepare(sql);
    QStringList out;
    while (q.executeStep())
        out << columnText(q.getColumn(0));
    return out;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Backup : public ::testing::Test {
protected:
    // A portable copy's folder: the shell database, two modules with answers (Quindar, Colvane), a module never
    // called (Sarvik: its content only), the settings.
    void seed()
    {
        run(shellDb(), QStringLiteral("CREATE TABLE \"USER\" (ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, FIO TEXT);"
                                      "INSERT INTO \"USER\" (FIO) VALUES ('Петров Пётр'), ('Сидорова Анна')"));
        run(data(QStringLiteral("DB/Quindar/user.db")),
            QStringLiteral(
                "CREATE TABLE ANSWERS (ID_USER INTEGER, ANSWER TEXT); INSERT INTO ANSWERS VALUES (1, 'abc')"));
        run(data(QStringLiteral("DB/Colvane/user.db")),
            QStringLiteral(
                "CREATE TABLE ANSWERS (ID_USER INTEGER, ANSWER TEXT); INSERT INTO ANSWERS VALUES (2, '123')"));
        run(data(QStringLiteral("DB/Quindar/content.db")), QStringLiteral("CREATE TABLE Questions (N INTEGER)"));
        run(data(QStringLiteral("DB/Sarvik/content.db")), QStringLiteral("CREATE TABLE Questions (N INTEGER)"));
        writeFile(data(QStringLiteral("Dovrel.ini")), "[General]\nBestFit=false\n");
        writeFile(data(QStringLiteral("DB/notes.txt")), "not a database");
    }

    QString data(const QString& relative) const { return dataDir.path() + QLatin1Char('/') + relative; }
    QString shellDb() const { return data(QStringLiteral("DB/Dovrel.db")); }
    QStringList names(const QString& folder) const
    {
        return valuesOf(folder + QStringLiteral("/DB/Dovrel.db"),
                        QStringLiteral("SELECT FIO FROM \"USER\" ORDER BY 1"));
    }

    // A backup taken now, its path.
    QString backUp() { return DataBackup(dataDir.path()).write(backups.path(), QStringLiteral("1.0.0")); }

    QTemporaryDir dataDir;
    QTemporaryDir backups;
};

TEST_F(Backup, CopiesTheDatabasesAndSettingsOfTheDataFolderIntoADatedPrivateFolder)
{
    seed();
    const FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 55, 30)));
    const QString first = backUp();
    const QString second = backUp();

    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Dovrel-backup-2026-12-14-1055"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Dovrel-backup-2026-12-14-1055-2"));
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    // Nothing else in the parent folder: no half-written folder is left.
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);

    const BackupContents contents = DataBackup::read(first);
    // The content databases belong to the program, and the module never called has no answers to copy.
    EXPECT_EQ(contents.files, (QStringList{QStringLiteral("DB/Dovrel.db"), QStringLiteral("DB/Colvane/user.db"),
                                           QStringLiteral("DB/Quindar/user.db"), QStringLiteral("Dovrel.ini")}));
    EXPECT_EQ(contents.taken, QDateTime(QDate(2026, 12, 14), QTime(10, 55, 30)));
    EXPECT_EQ(contents.version, QStringLiteral("1.0.0"));
    EXPECT_FALSE(QFileInfo::exists(first + QStringLiteral("/DB/Quindar/content.db")));
    EXPECT_FALSE(QFileInfo::exists(first + QStringLiteral("/DB/notes.txt")));
    EXPECT_EQ(names(first), names(dataDir.path()));
    EXPECT_EQ(valuesOf(first + QStringLiteral("/DB/Colvane/user.db"), QStringLiteral("SELECT ANSWER FROM ANSWERS")),
              QStringList{QStringLiteral("123")});
    EXPECT_EQ(bytesOf(first + QStringLiteral("/Dovrel.ini")), bytesOf(data(QStringLiteral("Dovrel.ini"))));
}

TEST_F(Backup, TakenWhileAnotherProgramWritesHoldsEveryAnswerWithItsExamineeAsOfOneMoment)
{
    run(shellDb(), QStringLiteral("CREATE TABLE \"USER\" (ID_USER INTEGER PRIMARY KEY AUTOINCREMENT, FIO TEXT)"));
    run(data(QStringLiteral("DB/Quindar/user.db")),
        QStringLiteral("CREATE TABLE ANSWERS (ID_USER INTEGER, ANSWER TEXT)"));
    // A large module database copied between the two the writer writes (modules go by name): copies taken one
    // after the other would leave the writer time for many pairs in between.
    run(data(QStringLiteral("DB/Colvane/user.db")),
        QStringLiteral("CREATE TABLE Pad (B BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 40) INSERT INTO Pad SELECT zeroblob(1000000) FROM n"));
    QProcess writer;
    writer.start(QStringLiteral(BACKUP_WRITER), {dataDir.path()});
    ASSERT_TRUE(writer.waitForStarted());
    int stored = 0;
    const auto waitForPairs = [&](int count) {
        while (stored < count) {
            if (!writer.canReadLine() && !writer.waitForReadyRead(30000))
                return false;
            while (writer.canReadLine()) {
                writer.readLine();
                ++stored;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitForPairs(50)) << writer.readAllStandardError().toStdString();

    std::vector<QString> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(DataBackup(dataDir.path()).write(backups.path(), {}));
        // The writer goes on after each backup: it waited for the copies, it did not fail.
        ASSERT_TRUE(waitForPairs(stored + 20)) << writer.readAllStandardError().toStdString();
    }
    EXPECT_EQ(writer.state(), QProcess::Running);
    writer.kill();
    writer.waitForFinished();

    for (const QString& backup : taken) {
        SCOPED_TRACE(backup.toStdString());
        ASSERT_TRUE(isSoundDatabase(backup + QStringLiteral("/DB/Dovrel.db")));
        ASSERT_TRUE(isSoundDatabase(backup + QStringLiteral("/DB/Quindar/user.db")));
        const QStringList examinees =
            valuesOf(backup + QStringLiteral("/DB/Dovrel.db"), QStringLiteral("SELECT ID_USER FROM \"USER\""));
        const QStringList answered =
            valuesOf(backup + QStringLiteral("/DB/Quindar/user.db"), QStringLiteral("SELECT ID_USER FROM ANSWERS"));
        const std::set<QString> known(examinees.begin(), examinees.end());
        EXPECT_GE(examinees.size(), 50);
        for (const QString& id : answered)
            EXPECT_TRUE(known.count(id)) << "an answer without its examinee: " << id.toStdString();
        // The writer stores an examinee, then its answer: at any one moment at most one examinee waits for it.
        EXPECT_LE(examinees.size() - answered.size(), 1);
    }

    // Restored into a new folder, the backup gives the same rows.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + QStringLiteral("/Dovrel");
    DataBackup(target).restore(taken.front());
    EXPECT_EQ(names(target), names(taken.front()));
    EXPECT_EQ(
        valuesOf(target + QStringLiteral("/DB/Quindar/user.db"), QStringLiteral("SELECT ANSWER FROM ANSWERS")),
        valuesOf(taken.front() + QStringLiteral("/DB/Quindar/user.db"), QStringLiteral("SELECT ANSWER FROM ANSWERS")));
    // A user's data folder made by a restore is the user's alone, as Dovrel makes it.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(Backup, RestoreReplacesTheDatabasesEvenWhereAProgramHasThemOpen)
{
    seed();
    const QString backup = backUp();
    // Work after the backup: a new examinee with answers, and a first use of a module.
    run(shellDb(), QStringLiteral("INSERT INTO \"USER\" (FIO) VALUES ('Позже Добавленный')"));
    run(data(QStringLiteral("DB/Quindar/user.db")), QStringLiteral("INSERT INTO ANSWERS VALUES (3, 'later')"));
    run(data(QStringLiteral("DB/Sarvik/user.db")),
        QStringLiteral("CREATE TABLE ANSWERS (ID_USER INTEGER, ANSWER TEXT); INSERT INTO ANSWERS VALUES (3, 'x')"));
    writeFile(data(QStringLiteral("Dovrel.ini")), "[General]\nBestFit=true\n");

    const DataBackup target(dataDir.path());
    EXPECT_EQ(target.replaced(DataBackup::read(backup)),
              (QStringList{QStringLiteral("DB/Dovrel.db"), QStringLiteral("DB/Colvane/user.db"),
                           QStringLiteral("DB/Quindar/user.db"), QStringLiteral("Dovrel.ini"),
                           QStringLiteral("DB/Sarvik/user.db")}));

    Connection open(shellDb(), Connection::Mode::ReadWrite);
    target.restore(backup);

    Statement q = open.prepare(QStringLiteral("SELECT FIO FROM \"USER\" ORDER BY 1"));
    QStringList seen;
    while (q.executeStep())
        seen << columnText(q.getColumn(0));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Петров Пётр"), QStringLiteral("Сидорова Анна")}));
    EXPECT_EQ(valuesOf(data(QStringLiteral("DB/Quindar/user.db")), QStringLiteral("SELECT ANSWER FROM ANSWERS")),
              QStringList{QStringLiteral("abc")});
    // The module first used after the backup holds results of examinees the backup lacks: it is emptied (its
    // examinee's key may be given to someone else now).
    EXPECT_FALSE(Connection(data(QStringLiteral("DB/Sarvik/user.db")), Connection::Mode::ReadOnly)
                     .tableExists(QStringLiteral("ANSWERS")));
    EXPECT_EQ(bytesOf(data(QStringLiteral("Dovrel.ini"))), QByteArray("[General]\nBestFit=false\n"));
    // The content databases are the program's: a restore leaves them.
    EXPECT_TRUE(Connection(data(QStringLiteral("DB/Quindar/content.db")), Connection::Mode::ReadOnly)
                    .tableExists(QStringLiteral("Questions")));
}

TEST_F(Backup, AFolderThatIsNotAWholeBackupIsRefusedBeforeAnythingIsReplaced)
{
    seed();
    const struct {
        const char* what;
        std::function<void(const QString& backup)> damage;
        QString says;
    } cases[] = {
        {"no description", [](const QString& b) { QFile::remove(b + QStringLiteral("/Dovrel-backup.ini")); },
         QStringLiteral("не резервная копия Dovrel")},
        {"a file missing", [](const QString& b) { QFile::remove(b + QStringLiteral("/DB/Quindar/user.db")); },
         QStringLiteral("нет файла DB/Quindar/user.db")},
        {"a damaged database",
         [](const QString& b) {
             QFile f(b + QStringLiteral("/DB/Dovrel.db"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(100);
             f.write(QByteArray(4000, '\x5a'));
         },
         QStringLiteral("DB/Dovrel.db резервной копии повреждён")},
        {"a name outside the data folder",
         [](const QString& b) {
             QSettings d(b + QStringLiteral("/Dovrel-backup.ini"), QSettings::IniFormat);
             d.setValue(QStringLiteral("Backup/Files"),
                        QStringList{QStringLiteral("DB/Dovrel.db"), QStringLiteral("../../.bashrc")});
         },
         QStringLiteral("называет чужой файл: ../../.bashrc")},
        {"no shell database named",
         [](const QString& b) {
             QSettings d(b + QStringLiteral("/Dovrel-backup.ini"), QSettings::IniFormat);
             d.setValue(QStringLiteral("Backup/Files"), QStringList{QStringLiteral("DB/Quindar/user.db")});
         },
         QStringLiteral("повреждено")},
    };
    const QByteArray before = bytesOf(shellDb());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString backup = backUp();
        c.damage(backup);
        try {
            DataBackup(dataDir.path()).restore(backup);
            ADD_FAILURE() << "restored";
        } catch (const BackupError& e) {
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
        EXPECT_EQ(bytesOf(shellDb()), before);
        QDir(backup).removeRecursively();
    }
}

TEST_F(Backup, AFailedBackupLeavesNothingBehind)
{
    seed();
    writeFile(data(QStringLiteral("DB/Colvane/user.db")), QByteArray(8192, 'x')); // not a database
    EXPECT_THROW(backUp(), DbError);
    EXPECT_TRUE(QDir(backups.path()).isEmpty());

    // A folder without a shell database has nothing to back up.
    QTemporaryDir empty;
    EXPECT_THROW(DataBackup(empty.path()).write(backups.path(), {}), BackupError);
    EXPECT_TRUE(QDir(backups.path()).isEmpty());
}

// --- dovrel-restore ----------------------------------------------------------------------------------------------

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool with `input` on its standard input; `terminal`: on a terminal of its own (through script(1)).
Outcome restoreTool(const QStringList& args, const QByteArray& input = {}, bool terminal = false)
{
    QProcess p;
    if (terminal) {
        QStringList quoted{QStringLiteral(DOVREL_RESTORE_TOOL)};
        for (const QString& a : args)
            quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        p.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                           quoted.join(u' '), QStringLiteral("/dev/null")});
    } else {
        p.start(QStringLiteral(DOVREL_RESTORE_TOOL), args);
    }
    Outcome r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(Backup, TheToolReplacesDatabasesThatHoldDataOnlyWhenTheUserAgreed)
{
    seed();
    const QString backup = backUp();
    run(shellDb(), QStringLiteral("INSERT INTO \"USER\" (FIO) VALUES ('Позже Добавленный')"));
    const QStringList later = names(dataDir.path());
    const QStringList args{backup, QStringLiteral("--to"), dataDir.path()};

    // No terminal to ask on: nothing is replaced.
    Outcome r = restoreTool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("DB/Dovrel.db"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--yes"))) << r.err.toStdString();
    EXPECT_EQ(names(dataDir.path()), later);

    if (!QFileInfo::exists(QStringLiteral("/usr/bin/script"))) {
        ADD_FAILURE() << "script(1) is missing (package bsdutils): the question on a terminal is not tried";
    } else {
        r = restoreTool(args, "нет\n", true);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Заменить? (да/нет)"))) << r.out.toStdString();
        EXPECT_EQ(names(dataDir.path()), later);

        r = restoreTool(args, "да\n", true);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_EQ(names(dataDir.path()), names(backup));
    }

    run(shellDb(), QStringLiteral("INSERT INTO \"USER\" (FIO) VALUES ('Позже Добавленный')"));
    r = restoreTool(args + QStringList{QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Восстановлено: DB/Dovrel.db"))) << r.out.toStdString();
    EXPECT_EQ(names(dataDir.path()), names(backup));

    // A folder without data asks nothing.
    QTemporaryDir fresh;
    r = restoreTool({backup, QStringLiteral("--to"), fresh.path() + QStringLiteral("/Dovrel")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(names(fresh.path() + QStringLiteral("/Dovrel")), names(backup));

    // Not a backup: refused in Russian.
    r = restoreTool({dataDir.path(), QStringLiteral("--to"), fresh.path(), QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не резервная копия Dovrel"))) << r.err.toStdString();
}

} // namespace
