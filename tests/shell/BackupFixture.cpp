/*
 * Seeds two examinee databases with results in all three modules, then renders a database's
 * examinees and results as text so a backup test can compare before and after a restore. The
 * constructor copies the module libraries and their content databases into the private folder,
 * where the module data objects of seed write. contentsOf opens each database with a fresh data
 * module.
 */
#include "BackupFixture.h"

#include "ResearchData.h"

#include "../../modules/colvane/Data_Frm.h"
#include "../../modules/quindar/Data_Frm.h"
#include "../../modules/sarvik/Data_Frm.h"

namespace dovrel::test {

BackupData::BackupData()
{
    for (const char* part : {"Quindar.so", "Colvane.so", "Sarvik.so", "DB/Quindar/content.db", "DB/Colvane/content.db",
                             "DB/Sarvik/content.db"})
        folder.copyFromDist(QString::fromLatin1(part));
}

// The man gets results in the first two modules and the woman in the first and third. Both are
// then stamped in all three, and the list is reloaded so the new rows show.
void BackupData::seed(TDovrel_DataModule& dm, const QString& man, const QString& woman)
{
    const qint64 m = add(dm, man, 30, QStringLiteral("М"), QStringLiteral("Утренняя группа"));
    const qint64 w = add(dm, woman, 41, QStringLiteral("Ж"));
    quindar::TQuindar_Data q;
    q.storeRawScores(int(m), QStringLiteral("3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-19-20"));
    q.storeAnswers(int(w), QString(187, QLatin1Char('2')), 1);
    colvane::TColvane_Data c;
    c.storeAnswers(int(m), QStringLiteral("3/4/2/5/1/6/0/7"), QStringLiteral("4/3/2/5/1/0/6/7"));
    sarvik::TSarvik_Data s;
    s.storeTypedScores(int(w), {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35});
    for (const char* module : {"QUINDAR", "COLVANE", "SARVIK"}) {
        dm.stampTestDate(QString::fromLatin1(module), m);
        dm.stampTestDate(QString::fromLatin1(module), w);
    }
    dm.ReopenUserQuery();
}

void BackupData::seedTwoDatabases()
{
    auto dm = openWithDatabase(QStringLiteral("Клиника"));
    clearId = dm->CurrentDbId;
    seed(*dm, QStringLiteral("Петров Пётр"), QStringLiteral("Сидорова Анна"));
    // Adding makes the new database the open one, so the second seed writes into it; its password
    // is set only afterwards through editDatabase.
    lockedId = dm->addDatabase(QStringLiteral("Закрытая"), {});
    dm->ReopenUserQuery();
    seed(*dm, QStringLiteral("Кузнецов Иван"), QStringLiteral("Орлова Мария"));
    dm->editDatabase(lockedId, QStringLiteral("Закрытая"), kPassword);
}

QString BackupData::contentsOf(int id, const QString& password)
{
    auto dm = openDataModule();
    // An empty password skips the check and the database is opened directly.
    if (!password.isEmpty())
        EXPECT_TRUE(dm->checkPassword(id, password));
    dm->openDatabase(id);
    dm->ReopenUserQuery();
    const auto data = CollectResearchData(*dm, {});
    EXPECT_TRUE(data);
    // A failed collection counts as a test failure and yields an empty string.
    if (!data)
        return {};
    QStringList out;
    for (const research::Examinee& e : data->examinees)
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(e.id).arg(e.fio, e.sex).arg(e.age).arg(e.group);
    for (const research::TestResults& t : data->tests)
        for (const research::Result& r : t.results) {
            QStringList values;
            for (double v : r.values)
                values << QString::number(v);
            out << t.test.code + QLatin1Char(' ') + QString::number(r.examineeId) + QLatin1Char(' ') +
                       values.join(QLatin1Char(','));
        }
    return out.join(QLatin1Char('\n'));
}

} // namespace dovrel::test
