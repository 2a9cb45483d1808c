// A portable copy's examinee data moved to a server database: the same examinees, groups, module results and
// research exports as before, keys kept and new keys past them, and no move into a database that holds data.
#include "CoreFixture.h"
#include "DataServer.h"
#include "MoveToServer.h"
#include "ShellExaminees.h"

#include "../../modules/colvane/Data_Frm.h"
#include "../../modules/quindar/Data_Frm.h"
#include "../../modules/sarvik/Data_Frm.h"

namespace dovrel::test {
namespace {

class Move : public ShellCore {
protected:
    Move()
        : server(dataServer())
    {
        for (const char* part : {"Quindar.so", "Colvane.so", "Sarvik.so", "DB/Quindar/content.db",
                                 "DB/Colvane/content.db", "DB/Sarvik/content.db"})
            folder.copyFromDist(QString::fromLatin1(part));
        // The portable copy: files in the DB folder.
        setDataServer(std::nullopt);
    }
    ~Move() override { setDataServer(server); }

    // What the module library hands over for the research export of examinee database `idDb`: its bytes.
    static QByteArray research(const QString& library, int idDb)
    {
        QByteArray bytes;
        const auto call = ModuleRunner::researchData(library, [&](ResearchDataFunction function) {
            return function(
                idDb, &bytes, [](void*, int32_t, int32_t) -> uint8_t { return 1; },
                [](void* to, const uint8_t* data, int64_t size) {
                    static_cast<QByteArray*>(to)->append(reinterpret_cast<const char*>(data), size);
                });
        });
        EXPECT_EQ(call.outcome, ModuleRunner::Outcome::Called) << library.toStdString();
        return bytes;
    }

    struct Seen {
        QStringList examinees; // id, name, age, sex, group, dates
        QStringList groups;
        QList<QByteArray> exports;
        bool operator==(const Seen&) const = default;
    };

    Seen seen(int idDb, const QString& password)
    {
        Seen s;
        auto dm = openDataModule();
        EXPECT_TRUE(password.isEmpty() || dm->checkPassword(idDb, password));
        dm->openDatabase(idDb);
        dm->ReopenUserQuery();
        for (int row = 0; row < dm->userQuery().rowCount(); ++row) {
            const Examinee e = dm->userQuery().examinee(row);
            QStringList dates;
            for (const QDate& d : e.dates)
                dates << d.toString(Qt::ISODate);
            s.examinees << QStringLiteral("%1 %2 %3 %4 %5 %6")
                               .arg(e.id)
                               .arg(e.fio)
                               .arg(e.age.value_or(-1))
                               .arg(e.sex, e.group, dates.join(QLatin1Char(',')));
        }
        s.groups = dm->groupNames();
        // The database's key, lent as the shell lends it for an export.
        std::optional<KeyLoan> loan;
        if (!dm->databaseKey().isNull())
            loan.emplace(DatabaseKeyProperty, dm->databaseKey());
        for (const char* library : {"Quindar.so", "Colvane.so", "Sarvik.so"})
            s.exports << research(QString::fromLatin1(library), idDb);
        return s;
    }

    std::optional<ServerSettings> server;
    FixedClock clock{QDateTime(QDate(2024, 5, 20), QTime(9, 0))};
};

TEST_F(Move, TheServerShowsTheSameExamineesResultsAndExportsAsThePortableCopy)
{
    if (!server)
        GTEST_SKIP() << "a move needs a server";
    int clinic = 0;
    qint64 man = 0;
    {
        auto dm = openDataModule();
        dm->addDatabase(QStringLiteral("Пустая"), {});
        clinic = dm->addDatabase(QStringLiteral("Клиника"), {});
        dm->addGroup(QStringLiteral("Ёлочка"));
        man = add(*dm, QStringLiteral("Петров Пётр"), 30, QStringLiteral("М"), QStringLiteral("Ёлочка"));
        const qint64 woman = add(*dm, QStringLiteral("Сидорова Анна"), 41, QStringLiteral("Ж"));
        // A gap in the keys: the copy keeps them as they are.
        dm->deleteExaminees({add(*dm, QStringLiteral("Удалённый"))});
        const qint64 other = add(*dm, QStringLiteral("Кузнецов Иван"), 52, QStringLiteral("М"));
        QStringList raw;
        for (int i = 0; i < 18; ++i)
            raw << QString::number(i + 3);
        quindar::TQuindar_Data().storeRawScores(int(man), raw.join('-'));
        colvane::TColvane_Data().storeAnswers(int(woman), "3/4/2/5/1/6/0/7", "4/3/2/5/1/0/6/7");
        sarvik::TSarvik_Data().storeTypedScores(int(other), {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35});
        dm->stampTestDate("QUINDAR", man);
        dm->stampTestDate("COLVANE", woman);
        dm->stampTestDate("SARVIK", other);
    }
    const Seen before = seen(clinic, {});
    ASSERT_EQ(before.examinees.size(), 3);
    for (const QByteArray& bytes : before.exports)
        ASSERT_FALSE(bytes.isEmpty());

    setDataServer(server);
    {
        Connection target(inSchema(*server, QString::fromLatin1(ShellSchema)), Connection::Mode::Create);
        const MoveSummary moved = moveToServer(dbFolder(), target, *server);
        EXPECT_EQ(moved.databases, 2);
        EXPECT_EQ(moved.examinees, 3);
        EXPECT_EQ(moved.groups, 1);
        EXPECT_EQ(moved.modules, (QStringList{"Colvane", "Quindar", "Sarvik"}));
    }
    EXPECT_EQ(seen(clinic, {}), before);

    auto dm = openDataModule();
    // A password set on the server protects the moved database there.
    dm->editDatabase(clinic, QStringLiteral("Клиника"), QStringLiteral("секрет"));
    EXPECT_TRUE(dm->databaseProtected(clinic));
    EXPECT_TRUE(dm->checkPassword(clinic, QStringLiteral("секрет")));
    dm->openDatabase(clinic);
    EXPECT_GT(add(*dm, QStringLiteral("Новый")), man + 3) << "new keys come after the copied ones";
    EXPECT_GT(dm->addDatabase(QStringLiteral("Третья"), {}), clinic);
    // A module stores on the server, beside what was moved.
    quindar::TQuindar_Data().storeRawScores(int(man), QStringLiteral("1-2-3"));

    // Once there is data, the server takes no second move.
    Connection target(inSchema(*server, QString::fromLatin1(ShellSchema)), Connection::Mode::ReadWrite);
    EXPECT_THROW(moveToServer(dbFolder(), target, *server), ServerNotEmpty);
}

TEST_F(Move, AModuleTableWithRowsOnTheServerRefusesTheMoveAndCopiesNothing)
{
    if (!server)
        GTEST_SKIP() << "a move needs a server";
    {
        auto dm = openWithDatabase();
        add(*dm, QStringLiteral("Петров"));
    }
    setDataServer(server);
    colvane::TColvane_Data().storeAnswers(7, "3/4/2/5/1/6/0/7", "4/3/2/5/1/0/6/7");
    Connection target(inSchema(*server, QString::fromLatin1(ShellSchema)), Connection::Mode::Create);
    EXPECT_THROW(moveToServer(dbFolder(), target, *server), ServerNotEmpty);
    auto dm = openDataModule();
    EXPECT_TRUE(dm->databases().empty());
}

} // namespace
} // namespace dovrel::test
