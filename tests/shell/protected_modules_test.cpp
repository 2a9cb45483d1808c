// A protected examinee database with the three module libraries of the program folder: what the files hold
// without the password, and the modules' store, results and export paths with the keys the shell lends.
#include "GuiFixture.h"
#include "ResearchData.h"
#include "ShellFixture.h"

#include "DataProtection.h"
#include "DataServer.h"

#include "../../modules/colvane/Calc_Unit.h"
#include "../../modules/colvane/Data_Frm.h"
#include "../../modules/colvane/Excel_Unit.h"
#include "../../modules/quindar/Calc_Unit.h"
#include "../../modules/quindar/Data_Frm.h"
#include "../../modules/quindar/Excel_Unit.h"
#include "../../modules/sarvik/Calc_Unit.h"
#include "../../modules/sarvik/Data_Frm.h"
#include "../../modules/sarvik/Export_Unit.h"

#include <QFile>

using namespace dovrel;
using namespace dovrel::test;

namespace {

// The password put on the database and checked again before reopening; nothing depends on its
// value, only on the same string being used at each place.
const QString kPassword = QStringLiteral("пароль");

// Fixture for one protected-database run: the constructor copies the three module libraries and
// their content databases into the test's program folder, seed fills the shell and module stores,
// and the static helpers turn what the export paths return into text so that runs before and after
// the password can be compared as strings.
class ProtectedModules : public ShellGui {
protected:
    ProtectedModules()
    {
        for (const char* part : {"Quindar.so", "Colvane.so", "Sarvik.so", "DB/Quindar/content.db",
                                 "DB/Colvane/content.db", "DB/Sarvik/content.db"})
            folder.copyFromDist(QString::fromLatin1(part));
    }

    // Two examinees tested in all three modules, one not tested.
    void seed(TDovrel_DataModule& dm)
    {
        // The two ids are kept in fields for the later per-examinee queries; the third examinee
        // gets no module data and no test date.
        man = add(dm, "Петров Пётр", 30, "М", "Семья Петровых");
        woman = add(dm, "Сидорова Анна", 41, "Ж", "Вечерняя группа");
        add(dm, "Не тестирован", 60, "Ж");
        quindar::TQuindar_Data q;
        // Colvane gets the two colour rows in opposite order for the two examinees, so their
        // stored values differ and a value opened with the wrong examinee's key cannot match by
        // chance.
        q.storeRawScores(int(man), quindarRaw);
        q.storeAnswers(int(woman), quindarAnswers, 1);
        colvane::TColvane_Data c;
        c.storeAnswers(int(woman), colourFirst, colourSecond);
        c.storeAnswers(int(man), colourSecond, colourFirst);
        sarvik::TSarvik_Data s;
        s.storeTypedScores(int(man), inventory);
        s.storeTypedScores(int(woman), inventory);
        for (const char* m : {"QUINDAR", "COLVANE", "SARVIK"}) {
            dm.stampTestDate(m, man);
            dm.stampTestDate(m, woman);
        }
        // The list is reopened after the date stamps so that the research and workbook paths read
        // the stamped rows.
        dm.ReopenUserQuery();
    }

    // What the research export gets from the shell and the three modules, as text.
    static QString research(TDovrel_DataModule& dm)
    {
        const auto data = CollectResearchData(dm, {});
        EXPECT_TRUE(data);
        QStringList out;
        for (const research::Examinee& e : data->examinees)
            out << QStringLiteral("%1 %2 %3 %4 %5").arg(e.id).arg(e.fio, e.sex).arg(e.age).arg(e.group);
        for (const research::TestResults& t : data->tests)
            for (const research::Result& r : t.results) {
                QStringList values;
                for (double v : r.values)
                    values << QString::number(v);
                out << t.test.code + QLatin1Char(' ') + QString::number(r.examineeId) + QLatin1Char(' ') +
                           values.join(',');
            }
        return out.join('\n');
    }

    // The all-examinees workbooks' rows of the three modules, with the database key lent as the shell lends it.
    static QString workbookRows(TDovrel_DataModule& dm)
    {
        // The key is lent only when the database has one, and only for the lifetime of this
        // optional, which ends when the function returns; an unprotected database runs the module
        // calls with no loan at all.
        std::optional<KeyLoan> loan;
        if (!dm.databaseKey().isNull())
            loan.emplace(DatabaseKeyProperty, dm.databaseKey());
        QStringList out;
        // Each row becomes its cells joined by '|', one line per row, added in module order:
        // Quindar, then Colvane, then Sarvik.
        const auto text = [&](const CellBlock& rows) {
            for (const CellRow& row : rows) {
                QStringList cells;
                for (const CellValue& v : row)
                    cells << cellText(v);
                out << cells.join('|');
            }
        };
        quindar::TQuindar_Data q;
        CellBlock rows;
        // Quindar reports success and fills rows, while Colvane and Sarvik return their blocks;
        // Colvane's block is built only from the examinees its own store lists as tested.
        EXPECT_TRUE(quindar::CollectDatabaseRows(q, dm.CurrentDbId, rows));
        text(rows);
        colvane::TColvane_Data c;
        text(colvane::ExamineesBlock(c, colvane::TColvane_Data::testedExaminees(dm.CurrentDbId), {}));
        sarvik::TSarvik_Data s;
        text(sarvik::CollectAllExaminees(s, dm.CurrentDbId));
        return out.join('\n');
    }

    // Strings are returned as they are, integers and doubles go through QString::number, and dates
    // use ISO form, e.g. 2024-05-20; any other alternative of the variant gives an empty string.
    static QString cellText(const CellValue& v)
    {
        if (const auto* t = std::get_if<QString>(&v))
            return *t;
        if (const auto* n = std::get_if<qint64>(&v))
            return QString::number(*n);
        if (const auto* d = std::get_if<double>(&v))
            return QString::number(*d);
        if (const auto* date = std::get_if<QDate>(&v))
            return date->toString(Qt::ISODate);
        return {};
    }

    // Reads a file of the program folder as raw bytes; if it cannot be opened, the failure names
    // the path and the scan sees no bytes.
    QByteArray bytesOf(const QString& relative)
    {
        QFile file(folder.file(relative));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return file.readAll();
    }

    // Every stored result value of the modules, as text.
    QStringList storedResults()
    {
        // Each module's answers database is opened read-only and every column of every row is
        // added as text: 2 Quindar, 2 Colvane and 14 Sarvik columns, so two tested rows per module
        // give 2 × 18 = 36 values.
        QStringList out;
        const auto read = [&](const char* module, const QString& sql) {
            const auto db = openAnswers(QString::fromLatin1(module), Connection::Mode::ReadOnly);
            auto q = db->prepare(sql);
            while (q.executeStep())
                for (int c = 0; c < q.getColumnCount(); ++c)
                    out << columnText(q.getColumn(c));
        };
        read("Quindar", "SELECT Blank_Data, Balls_Data FROM \"User\"");
        read("Colvane", "SELECT FirstRow, SecondRow FROM \"User\"");
        read("Sarvik", "SELECT Answer, L, F, K, Hs, D, Hy, Pd, Mf, Pa, Pt, Sc, Ma, Si FROM \"user\"");
        return out;
    }

    FixedClock clock{QDateTime(QDate(2024, 5, 20), QTime(9, 0))};
    qint64 man = 0, woman = 0;
    // The stored strings are distinctive, so a byte scan finds them if they are stored in the
    // clear: 18 raw scores 3..20 joined by '-', 187 answers of '2', and colour rows that each hold
    // the digits 0–7 once.
    const QString quindarRaw = QStringLiteral("3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-19-20");
    const QString quindarAnswers = QString(187, QLatin1Char('2'));
    const QString colourFirst = QStringLiteral("3/4/2/5/1/6/0/7");
    const QString colourSecond = QStringLiteral("4/3/2/5/1/0/6/7");
    const sarvik::Scores inventory = {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35};
};

// Seeds and records both outputs in the clear, sets the password, checks the stored values and
// file bytes, reopens with the password and compares, stores again under an examinee's key, then
// removes the password and compares once more.
TEST_F(ProtectedModules, WithoutThePasswordTheFilesHoldNoParticularOrResultAndWithItEverythingIsAsBefore)
{
    int id = 0;
    QString clearResearch, clearRows;
    {
        // The first data module lives only inside this block, so it is closed before the module
        // files and the shell file are read directly.
        auto dm = openWithDatabase();
        id = dm->CurrentDbId;
        seed(*dm);
        clearResearch = research(*dm);
        clearRows = workbookRows(*dm);
        ASSERT_TRUE(clearRows.contains(QStringLiteral("Сидорова Анна"))) << clearRows.toStdString();
        // Both tested examinees have results of all three tests to compare.
        ASSERT_EQ(clearResearch.count(QStringLiteral(" %1 ").arg(woman)), 3) << clearResearch.toStdString();
        // Setting a password keeps the name and turns protection on; from here every stored module
        // value must be empty or encrypted.
        dm->editDatabase(id, QStringLiteral("Клиника"), kPassword);
    }
    const QStringList results = storedResults();
    ASSERT_EQ(results.size(), 2 * (2 + 2 + 14));
    for (const QString& value : results)
        EXPECT_TRUE(value.isEmpty() || isEncryptedValue(value)) << value.toStdString();
    // On a server the columns above are what a reader without the password gets; files have their bytes besides.
    if (!dataServer()) {
        const QByteArray shell = bytesOf(QStringLiteral("DB/Dovrel.db"));
        for (const char* clear : {"Петров", "Сидорова", "Семья", "Вечерняя"})
            EXPECT_FALSE(shell.contains(clear)) << clear;
        for (const char* module : {"Quindar", "Colvane", "Sarvik"}) {
            const QByteArray bytes = bytesOf(QStringLiteral("DB/%1/user.db").arg(QLatin1String(module)));
            for (const QString& clear : {quindarRaw, quindarAnswers, colourFirst, colourSecond})
                EXPECT_FALSE(bytes.contains(clear.toUtf8())) << module << ": " << clear.toStdString();
        }
    }

    auto dm = openDataModule();
    // The password is checked before the database is opened, and the list is reopened so the
    // outputs read it with the database key present.
    ASSERT_TRUE(dm->checkPassword(id, kPassword));
    dm->openDatabase(id);
    dm->ReopenUserQuery();
    EXPECT_EQ(research(*dm), clearResearch);
    EXPECT_EQ(workbookRows(*dm), clearRows);

    // ShowWind's data path: the examinee's own key, lent for the call; what a module stores is encrypted too.
    {
        // The woman's DATA_KEY column is unwrapped with the database key and her id; the resulting
        // key is lent for the module calls of this block only.
        const SecureKey key = [&] {
            auto q = dm->connection().prepare("SELECT DATA_KEY FROM \"USER\" WHERE ID_USER = ?");
            q.bind(1, static_cast<int64_t>(woman));
            EXPECT_TRUE(q.executeStep());
            return unwrapExamineeKey(dm->databaseKey(), woman, columnText(q.getColumn(0)));
        }();
        const KeyLoan loan(ExamineeKeyProperty, key);
        colvane::TColvane_Data c;
        EXPECT_EQ(c.findUser(int(woman))->first, colourFirst);
        // Storing again under the examinee key rewrites her Colvane row, and the scan after the
        // block shows that this rewrite is stored encrypted too.
        c.storeAnswers(int(woman), colourFirst, colourSecond);
        quindar::TQuindar_Data q;
        EXPECT_EQ(q.findUser(int(woman))->blankData, quindarAnswers);
        sarvik::TSarvik_Data s;
        EXPECT_EQ(s.findUser(int(woman))->raw, inventory);
        // Another examinee's values do not open with this key.
        EXPECT_THROW(c.findUser(int(man)), DamagedValue);
    }
    for (const QString& value : storedResults())
        EXPECT_TRUE(value.isEmpty() || isEncryptedValue(value)) << value.toStdString();

    // The password removed: everything in the clear again, the same results.
    ASSERT_TRUE(dm->checkPassword(id, kPassword));
    // An empty password removes protection, and the stored Quindar and Colvane strings can then be
    // found as written.
    dm->editDatabase(id, QStringLiteral("Клиника"), QString());
    EXPECT_TRUE(storedResults().contains(quindarRaw));
    EXPECT_TRUE(storedResults().contains(colourFirst));
    dm->ReopenUserQuery();
    EXPECT_EQ(workbookRows(*dm), clearRows);
}

} // namespace
