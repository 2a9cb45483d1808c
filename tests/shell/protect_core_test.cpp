// Examinee databases with a password: what the shell file holds, the keys, the conversions and the transfers, with
// the probe module standing in for a module that converts its results.
#include "CoreFixture.h"

#include "DataProtection.h"
#include "DataServer.h"
#include "Passwords.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>

namespace dovrel::test {
namespace {

const QString kPassword = QStringLiteral("Секрет-1");

class Protection : public ShellCore {
protected:
    Protection()
    {
        recordPath = folder.file("probe.txt");
        qApp->setProperty("dovrel.probe.file", recordPath);
        writeModuleList(
            ("[PROBE]\nMenu=PROBE\nShortCaption=Проба\nCaption=Пробный модуль\nModule=" + QString(SHELL_PROBE) + "\n")
                .toUtf8());
    }
    ~Protection() override
    {
        for (const char* p : {"dovrel.probe.file", "dovrel.probe.result", "dovrel.probe.protectFails"})
            qApp->setProperty(p, QVariant());
    }

    QMap<QString, QString> record() { return takeProbeRecord(recordPath); }

    // Three examinees in database `db` of `dm` (open), in an order their names do not have.
    QList<qint64> addThree(TDovrel_DataModule& dm)
    {
        return {add(dm, "Яковлева Ёлка", 47, "Ж", "Вечерняя"), add(dm, "ёжиков Пётр", 31, "М", ""),
                add(dm, "Алексеев Борис", 62, "М", "Утренняя")};
    }

    static QString idList(const QList<qint64>& ids)
    {
        QStringList out;
        for (qint64 id : ids)
            out << QString::number(id);
        return out.join(',');
    }

    // A new data module on the same files, with database `id` opened by `secret` (password or recovery code).
    std::unique_ptr<TDovrel_DataModule> reopen(int id, const QString& secret)
    {
        auto dm = openDataModule();
        EXPECT_TRUE(dm->checkPassword(id, secret));
        dm->openDatabase(id);
        dm->ReopenUserQuery();
        return dm;
    }

    QString stored(TDovrel_DataModule& dm, const char* column, qint64 id)
    {
        // Named as the shell declares them: GROUP quoted, the others not (a server folds them to lower case).
        const QString name = QString::fromLatin1(column);
        auto q = dm.connection().prepare(QStringLiteral("SELECT %1 FROM \"USER\" WHERE ID_USER = ?")
                                             .arg(name == "GROUP" ? quoteIdentifier(name) : name));
        q.bind(1, static_cast<int64_t>(id));
        return q.executeStep() ? columnText(q.getColumn(0)) : QStringLiteral("<no row>");
    }

    QByteArray shellFileBytes()
    {
        QFile file(folder.file("DB/Dovrel.db"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QString recordPath;
    const QStringList clearTexts{"Яковлева", "Ёлка", "ёжиков", "Пётр", "Алексеев", "Вечерняя", "Утренняя"};
};

TEST_F(Protection, TheFileHoldsNoClearParticularsAndThePasswordShowsThemAsBefore)
{
    int id = 0;
    QList<qint64> ids;
    {
        auto dm = openDataModule();
        id = dm->addDatabase("Клиника", kPassword);
        ids = addThree(*dm);
        dm->updateExaminee(ids[1], {"ёжиков Пётр", 32, "М", "Вечерняя"});
        EXPECT_TRUE(dm->databaseProtected(id));
        ASSERT_TRUE(dm->database(id)->hasPassword);
        for (const char* column : {"FIO", "AGE", "SEX", "GROUP", "DATA_KEY"})
            EXPECT_TRUE(isEncryptedValue(stored(*dm, column, ids[0]))) << column;
    }
    // On a server the columns above are what a reader without the password gets; a file has its bytes besides.
    if (!dataServer()) {
        const QByteArray bytes = shellFileBytes();
        for (const QString& text : clearTexts)
            EXPECT_FALSE(bytes.contains(text.toUtf8())) << text.toStdString();
        EXPECT_FALSE(bytes.contains(kPassword.toUtf8()));
    }

    auto dm = openDataModule();
    EXPECT_FALSE(dm->checkPassword(id, "секрет-1")); // letter case counts
    EXPECT_FALSE(dm->checkPassword(id, ""));
    EXPECT_THROW(dm->openDatabase(id), Error);
    dm = reopen(id, kPassword);
    // Sorted in memory as the clear statement sorts: Russian order, ё with е, letter case ignored.
    EXPECT_EQ(names(*dm), QStringList({"Алексеев Борис", "ёжиков Пётр", "Яковлева Ёлка"}));
    const Examinee e = dm->userQuery().examinee(dm->userQuery().rowOfId(ids[1]));
    EXPECT_EQ(e.age, 32);
    EXPECT_EQ(e.sex, "М");
    EXPECT_EQ(e.group, "Вечерняя");
    EXPECT_EQ(dm->Search("FIO", "ЁЖИК", false), 1);
}

TEST_F(Protection, TheListSortsInMemoryAsTheClearStatementDoes)
{
    auto dm = openDataModule();
    const int clear = dm->addDatabase("Открытая", "");
    addThree(*dm);
    add(*dm, "алексеев борис", 62, "М", "");
    add(*dm, "Без возраста", 0, "Ж", "Вечерняя");
    dm->connection().exec(QString("UPDATE \"USER\" SET AGE = NULL WHERE FIO = 'Без возраста'"));
    dm->ReopenUserQuery();
    // The same rows protected: a copy of the database given a password.
    dm->copyExaminees([&] {
        QList<qint64> all;
        for (int row = 0; row < dm->userQuery().rowCount(); ++row)
            all << dm->userQuery().idAt(row);
        return all;
    }());
    const int secret = dm->addDatabase("Закрытая", kPassword);
    dm->pasteExaminees();
    for (const QStringList& order : {QStringList{"FIO"}, QStringList{"FIO DESC"}, QStringList{"AGE DESC", "FIO"},
                                     QStringList{"GROUP", "AGE"}, QStringList{"SEX DESC", "FIO DESC"}}) {
        dm->SortFields = order;
        dm->openDatabase(clear);
        dm->ReopenUserQuery();
        const QStringList expected = names(*dm);
        ASSERT_TRUE(dm->checkPassword(secret, kPassword));
        dm->openDatabase(secret);
        dm->ReopenUserQuery();
        EXPECT_EQ(names(*dm), expected) << order.join(',').toStdString();
    }
}

TEST_F(Protection, ADatabaseWithAPasswordFromBeforeIsProtectedAtItsFirstOpening)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase("Старая", "");
    const QList<qint64> ids = addThree(*dm);
    {
        auto q = dm->connection().prepare("UPDATE \"DB\" SET PASSWORD = ? WHERE ID_DB = ?");
        bindText(q, 1, hashPassword(kPassword));
        q.bind(2, id);
        q.exec();
    }
    EXPECT_FALSE(dm->databaseProtected(id));
    EXPECT_FALSE(dm->checkPassword(id, "не тот"));
    EXPECT_EQ(stored(*dm, "FIO", ids[0]), "Яковлева Ёлка");

    ASSERT_TRUE(dm->checkPassword(id, kPassword));
    EXPECT_EQ(record().value("Protect1"), idList(ids));
    EXPECT_TRUE(dm->databaseProtected(id));
    EXPECT_TRUE(isEncryptedValue(stored(*dm, "FIO", ids[0])));
    dm->openDatabase(id);
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm).size(), 3);
    dm = reopen(id, kPassword);
    EXPECT_EQ(names(*dm).size(), 3);
}

TEST_F(Protection, AValueMovedToAnotherRowIsDamage)
{
    auto dm = openDataModule();
    dm->addDatabase("Клиника", kPassword);
    const QList<qint64> ids = addThree(*dm);
    auto q = dm->connection().prepare("UPDATE \"USER\" SET FIO = ? WHERE ID_USER = ?");
    bindText(q, 1, stored(*dm, "FIO", ids[0]));
    q.bind(2, static_cast<int64_t>(ids[2]));
    q.exec();
    EXPECT_THROW(dm->ReopenUserQuery(), DamagedValue);
    // A clear name put into a protected database is damage too, not a value.
    q.reset();
    bindText(q, 1, QStringLiteral("Подложный"));
    q.exec();
    EXPECT_THROW(dm->ReopenUserQuery(), DamagedValue);
}

TEST_F(Protection, ChangingThePasswordRewrapsTheDatabaseKeyOnly)
{
    int id = 0;
    QList<qint64> ids;
    QString wrapped;
    {
        auto dm = openDataModule();
        id = dm->addDatabase("Клиника", kPassword);
        ids = addThree(*dm);
        wrapped = stored(*dm, "DATA_KEY", ids[0]);
        ASSERT_TRUE(dm->checkPassword(id, kPassword));
        dm->editDatabase(id, "Клиника", "другой");
        EXPECT_TRUE(record().isEmpty()) << "no module conversion";
    }
    auto dm = openDataModule();
    EXPECT_FALSE(dm->checkPassword(id, kPassword));
    dm = reopen(id, "другой");
    EXPECT_EQ(stored(*dm, "DATA_KEY", ids[0]), wrapped);
    EXPECT_EQ(names(*dm).size(), 3);
}

TEST_F(Protection, TheRecoveryCodeOpensInsteadOfThePassword)
{
    QString code;
    int id = 0;
    {
        auto dm = openDataModule();
        id = dm->addDatabase("Клиника", kPassword, &code);
        addThree(*dm);
    }
    ASSERT_EQ(code.size(), 34);
    auto dm = openDataModule();
    QString mistyped = code;
    mistyped[0] = mistyped[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_THROW(dm->checkPassword(id, mistyped), RecoveryCodeMistyped);
    // Spaces and letter case do not matter.
    dm = reopen(id, code.toLower().replace('-', ' '));
    EXPECT_EQ(names(*dm).size(), 3);
    // With the database open, the recovery lets the user set a new password.
    ASSERT_TRUE(dm->checkPassword(id, code));
    dm->editDatabase(id, "Клиника", "новый");
    dm = reopen(id, "новый");
    EXPECT_EQ(names(*dm).size(), 3);
}

TEST_F(Protection, SettingAndRemovingThePasswordConvertsTheShellAndTheModules)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase("Клиника", "");
    const QList<qint64> ids = addThree(*dm);
    QString code;
    dm->editDatabase(id, "Клиника", kPassword, &code);
    EXPECT_FALSE(code.isEmpty());
    EXPECT_EQ(record().value("Protect1"), idList(ids));
    EXPECT_TRUE(isEncryptedValue(stored(*dm, "FIO", ids[0])));
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm).first(), "Алексеев Борис");

    ASSERT_TRUE(dm->checkPassword(id, kPassword));
    dm->editDatabase(id, "Клиника", "");
    EXPECT_EQ(record().value("Protect0"), idList(ids));
    EXPECT_FALSE(dm->databaseProtected(id));
    EXPECT_EQ(stored(*dm, "FIO", ids[0]), "Яковлева Ёлка");
    EXPECT_EQ(stored(*dm, "AGE", ids[0]), "47");
    EXPECT_EQ(stored(*dm, "DATA_KEY", ids[0]), "");
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm).size(), 3);
}

TEST_F(Protection, AConversionBrokenOffBetweenTheShellAndAModuleIsFinishedAtTheNextOpening)
{
    // A module that fails leaves the state a kill between the two files leaves: the shell's commit done, the
    // module's not.
    int id = 0;
    QList<qint64> ids;
    {
        auto dm = openDataModule();
        id = dm->addDatabase("Клиника", "");
        ids = addThree(*dm);
        qApp->setProperty("dovrel.probe.protectFails", true);
        EXPECT_THROW(dm->editDatabase(id, "Клиника", kPassword), Error);
        record();
    }
    qApp->setProperty("dovrel.probe.protectFails", false);
    {
        auto dm = reopen(id, kPassword);
        EXPECT_EQ(record().value("Protect1"), idList(ids));
        EXPECT_EQ(names(*dm).size(), 3);
        // Done: the next opening converts nothing.
        dm = reopen(id, kPassword);
        EXPECT_TRUE(record().isEmpty());

        qApp->setProperty("dovrel.probe.protectFails", true);
        ASSERT_TRUE(dm->checkPassword(id, kPassword));
        EXPECT_THROW(dm->editDatabase(id, "Клиника", ""), Error);
        record();
    }
    qApp->setProperty("dovrel.probe.protectFails", false);
    // Removing the password is finished too: the password still opens it, and then it is clear.
    auto dm = reopen(id, kPassword);
    EXPECT_EQ(record().value("Protect0"), idList(ids));
    EXPECT_FALSE(dm->databaseProtected(id));
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm).size(), 3);
    EXPECT_EQ(stored(*dm, "FIO", ids[2]), "Алексеев Борис");
}

TEST_F(Protection, ModulesGetTheExamineeKeyForATestAndTheDatabaseKeyForAnExport)
{
    auto dm = openDataModule();
    const int id = dm->addDatabase("Клиника", kPassword);
    const QList<qint64> ids = addThree(*dm);
    dm->ReopenUserQuery();
    dm->ShowTestSoftware("PROBE", ids[1]);
    const SecureKey key = unwrapExamineeKey(dm->databaseKey(), ids[1], stored(*dm, "DATA_KEY", ids[1]));
    const auto shown = record();
    EXPECT_EQ(shown.value("Fio"), "ёжиков Пётр");
    EXPECT_EQ(shown.value("ExamineeKey"), QByteArray(reinterpret_cast<const char*>(key.data()), 32).toHex());
    dm->ExpExcel("PROBE");
    EXPECT_EQ(record().value("DatabaseKey"),
              QByteArray(reinterpret_cast<const char*>(dm->databaseKey().data()), 32).toHex());
    // Nothing is lent outside the call, and nothing for a database without a password.
    EXPECT_FALSE(borrowKey(ExamineeKeyProperty));
    EXPECT_FALSE(borrowKey(DatabaseKeyProperty));
    dm->addDatabase("Открытая", "");
    dm->ExpExcel("PROBE");
    EXPECT_FALSE(record().contains("DatabaseKey"));
    (void)id;
}

// Cut and paste between a protected and a clear database, each way, and between two protected ones.
TEST_F(Protection, MovedExamineesKeepTheirNumberAndTheirResultsFollowInTheirForm)
{
    auto dm = openDataModule();
    const int clear = dm->addDatabase("Открытая", "");
    const int other = dm->addDatabase("Другая закрытая", "второй");
    const int secret = dm->addDatabase("Закрытая", kPassword);
    const QList<qint64> ids = addThree(*dm);
    const QString wrapped = stored(*dm, "DATA_KEY", ids[0]);
    const SecureKey key = unwrapExamineeKey(dm->databaseKey(), ids[0], wrapped);

    // Protected to protected: the data key re-wrapped, the module left alone.
    dm->cutExaminees({ids[0]});
    ASSERT_TRUE(dm->checkPassword(other, "второй"));
    dm->openDatabase(other);
    EXPECT_EQ(dm->pasteExaminees(), 1);
    EXPECT_TRUE(record().isEmpty());
    EXPECT_NE(stored(*dm, "DATA_KEY", ids[0]), wrapped);
    EXPECT_TRUE(unwrapExamineeKey(dm->databaseKey(), ids[0], stored(*dm, "DATA_KEY", ids[0])) == key);
    EXPECT_EQ(names(*dm), QStringList({"Яковлева Ёлка"}));

    // Protected to clear: the module decrypts the results first; the row is clear under the same number.
    dm->cutExaminees({ids[0]});
    dm->openDatabase(clear);
    dm->pasteExaminees();
    EXPECT_EQ(record().value("Protect0"), QString::number(ids[0]));
    EXPECT_EQ(stored(*dm, "FIO", ids[0]), "Яковлева Ёлка");
    EXPECT_EQ(stored(*dm, "DATA_KEY", ids[0]), "");

    // Clear to protected: a new key, and the module encrypts the results with it.
    dm->cutExaminees({ids[0]});
    ASSERT_TRUE(dm->checkPassword(secret, kPassword));
    dm->openDatabase(secret);
    dm->pasteExaminees();
    EXPECT_EQ(record().value("Protect1"), QString::number(ids[0]));
    EXPECT_TRUE(isEncryptedValue(stored(*dm, "FIO", ids[0])));
    EXPECT_EQ(names(*dm).size(), 3);

    // Pasted again: a copy with a number and a key of its own, and no module call.
    dm->pasteExaminees();
    EXPECT_TRUE(record().isEmpty());
    ASSERT_EQ(names(*dm).count("Яковлева Ёлка"), 2);
    qint64 copy = 0;
    for (int row = 0; row < dm->userQuery().rowCount(); ++row)
        if (dm->userQuery().examinee(row).fio == "Яковлева Ёлка" && dm->userQuery().idAt(row) != ids[0])
            copy = dm->userQuery().idAt(row);
    ASSERT_NE(copy, 0);
    EXPECT_FALSE(unwrapExamineeKey(dm->databaseKey(), copy, stored(*dm, "DATA_KEY", copy)) ==
                 unwrapExamineeKey(dm->databaseKey(), ids[0], stored(*dm, "DATA_KEY", ids[0])));

    // Copied from protected into clear: clear values under a new number.
    dm->copyExaminees({ids[2]});
    dm->openDatabase(clear);
    dm->pasteExaminees();
    EXPECT_TRUE(record().isEmpty());
    EXPECT_EQ(names(*dm), QStringList({"Алексеев Борис"}));
    EXPECT_EQ(dm->userQuery().examinee(0).age, 62);
}

} // namespace
} // namespace dovrel::test
