// The research export from the export menu, with the three module libraries of the program folder: the window,
// what the modules hand over, and the files as a researcher's Python reads them.
#include "GuiFixture.h"
#include "Main_Frm.h"
#include "ResearchExport_Frm.h"
#include "ShellFixture.h"

// Each module has its own Data_Frm.h and Calc_Unit.h: they are named by their folders.
#include "../../modules/colvane/Calc_Unit.h"
#include "../../modules/colvane/Data_Frm.h"
#include "../../modules/quindar/Calc_Unit.h"
#include "../../modules/quindar/Data_Frm.h"
#include "../../modules/sarvik/Calc_Unit.h"
#include "../../modules/sarvik/Data_Frm.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace dovrel;
using namespace dovrel::test;

namespace {

class ResearchMenu : public ShellGui {
protected:
    ResearchMenu()
    {
        for (const char* part : {"Quindar.so", "Colvane.so", "Sarvik.so", "DB/Quindar/content.db",
                                 "DB/Colvane/content.db", "DB/Sarvik/content.db"})
            folder.copyFromDist(QString::fromLatin1(part));
    }

    // The export's window answered as a user would: the folder typed in, the ticks as they come, OK.
    void exportTo(TDovrel_Form& form, const QString& target)
    {
        whenModal<research::TResearchExport_Form>([&, target](research::TResearchExport_Form& window) {
            fioTicked = window.Fio_Check->isChecked();
            privacy = window.Privacy_Label->text();
            shoot(window, QStringLiteral("research_export_from_menu.png"));
            window.Folder_Edit->setText(target);
            window.OK_Button->click();
        });
        action(form, "ResearchExport")->trigger();
    }

    FixedClock clock{QDateTime(QDate(2024, 5, 20), QTime(9, 0))};
    bool fioTicked = true;
    QString privacy;
};

// Each row of a table read by Python's csv module, by column name.
std::vector<QMap<QString, QString>> tableRows(const QJsonObject& table)
{
    QStringList header;
    for (const QJsonValue& v : table[QStringLiteral("header")].toArray())
        header << v.toString();
    std::vector<QMap<QString, QString>> rows;
    for (const QJsonValue& row : table[QStringLiteral("rows")].toArray()) {
        QMap<QString, QString> cells;
        const QJsonArray values = row.toArray();
        for (int c = 0; c < header.size(); ++c)
            cells[header[c]] = values[c].toString();
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

// Three examinees tested in the three modules (one in each, one in two); the files hold them without names, with
// the values the modules score for what they store.
TEST_F(ResearchMenu, WritesTheStoredResultsOfEveryModuleWithoutNames)
{
    auto dm = openWithDatabase();
    const qint64 man = add(*dm, "Петров Пётр", 30, "М", "Семья Петровых");
    const qint64 woman = add(*dm, "Сидорова Анна", 41, "Ж");
    const qint64 other = add(*dm, "Кузнецов Иван", 52, "М");
    add(*dm, "Не тестирован", 60, "Ж");
    QStringList raw;
    for (int i = 0; i < 18; ++i)
        raw << QString::number(i + 3);
    const sarvik::Scores inventory = {3, 8, 15, 9, 20, 22, 17, 30, 9, 11, 12, 18, 35};
    quindar::ExamineeScores scores;
    sarvik::Scores tScores{};
    {
        quindar::TQuindar_Data q;
        q.storeRawScores(int(man), raw.join('-'));
        q.storeRawScores(int(woman), raw.join('-'));
        quindar::ScoreExaminee(q, *q.findUser(int(man)), "М", 30, true, scores);
        colvane::TColvane_Data c;
        c.storeAnswers(int(woman), "3/4/2/5/1/6/0/7", "4/3/2/5/1/0/6/7");
        sarvik::TSarvik_Data s;
        s.storeTypedScores(int(other), inventory);
        tScores = *sarvik::ConvertToTScores(s, int(other), "М");
    }
    dm->stampTestDate("QUINDAR", man);
    dm->stampTestDate("QUINDAR", woman);
    dm->stampTestDate("COLVANE", woman);
    dm->stampTestDate("SARVIK", other);
    dm->ReopenUserQuery();

    auto form = openMainWindow(*dm);
    QTemporaryDir target;
    exportTo(*form, target.path());
    EXPECT_FALSE(fioTicked);
    EXPECT_TRUE(privacy.contains(QStringLiteral("Без отметки «включить ФИО» по файлам нельзя установить личность")))
        << privacy.toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Данные для исследования записаны")));

    const QString wide = QDir(target.path()).filePath("dovrel_wide.csv");
    const QString longForm = QDir(target.path()).filePath("dovrel_long.csv");
    const QJsonObject read =
        QJsonDocument::fromJson(runPython(sourceFolder() + "/tests/report/research_check.py", {"csv", wide, longForm}))
            .object();
    std::map<QString, QMap<QString, QString>> byAge;
    for (const auto& row : tableRows(read["wide"].toObject()))
        byAge[row["age"]] = row;
    ASSERT_EQ(byAge.size(), 3u) << "the examinee without a result is left out";

    const auto& m = byAge["30"];
    EXPECT_EQ(m["sex"], "М");
    EXPECT_EQ(m["group"], "G1") << "a group's name can name a person";
    EXPECT_EQ(m["quindar_date"], "2024-05-20");
    EXPECT_EQ(m["quindar_A_raw"], "3");
    EXPECT_EQ(m["quindar_FB_raw"], "20");
    const QStringList primary = quindar::ScaleCaptions().mid(0, quindar::PrimaryCount);
    for (int i = 0; i < quindar::PrimaryCount; ++i)
        EXPECT_EQ(m["quindar_" + primary[i] + "_sten"], QString::number(scores.stens[i])) << i;
    for (int i = 0; i < quindar::SecondCount; ++i)
        EXPECT_EQ(m["quindar_" + quindar::SecondCaptions()[i] + "_sten"], QString::number(scores.second[i])) << i;
    EXPECT_EQ(m["colvane_SO"], "");
    EXPECT_EQ(m["sarvik_L_t"], "");

    const auto& w = byAge["41"];
    const colvane::ColorRow first{3, 4, 2, 5, 1, 6, 0, 7}, second{4, 3, 2, 5, 1, 0, 6, 7};
    const colvane::IndexValue so = colvane::CalcSO(first, second), vk = colvane::CalcVK(first, second);
    EXPECT_EQ(w["colvane_date"], "2024-05-20");
    EXPECT_EQ(w["colvane_SO"], QString::number(so.value, 'f', 2));
    EXPECT_EQ(w["colvane_SO_level"], QString::number(so.level));
    EXPECT_EQ(w["colvane_VK"], QString::number(vk.value, 'f', 2));
    EXPECT_EQ(w["colvane_VK_level"], QString::number(vk.level));
    EXPECT_EQ(w["quindar_A_raw"], "3");

    const auto& o = byAge["52"];
    for (int j = 0; j < sarvik::ScaleCount; ++j) {
        const QString id = QString::fromLatin1(sarvik::ScaleNames[j]);
        EXPECT_EQ(o["sarvik_" + id + "_raw"], QString::number(inventory[j])) << j;
        EXPECT_EQ(o["sarvik_" + id + "_t"], QString::number(tScores[j])) << j;
    }
    EXPECT_EQ(o["quindar_A_raw"], "");

    // The long form: one row per examinee and scale with a value.
    EXPECT_EQ(tableRows(read["long"].toObject()).size(), std::size_t(2 * 38 + 2 + 26));
    // No name, no group name anywhere.
    for (const QString& file : QDir(target.path()).entryList(QDir::Files)) {
        QFile f(QDir(target.path()).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char* name : {"Петров", "Сидорова", "Кузнецов", "Семья"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(name))) << file.toStdString() << " names " << name;
    }
}

// A module that cannot read what it stores says so (in the general error box, over the shell's window) and the
// export stops there: no file is written, and nothing else is said.
TEST_F(ResearchMenu, AModulesFailureStopsTheExportWithoutFiles)
{
    auto dm = openWithDatabase();
    const qint64 woman = add(*dm, "Сидорова Анна", 41, "Ж");
    {
        colvane::TColvane_Data c;
        c.storeAnswers(int(woman), "3/4/2/5/1/6/0/7", "4/3/2/5/1/0/6/7");
    }
    damageStoredValue(colvane::TColvane_Data::moduleFolder() + "/user.db", "User", "SecondRow", "User_ID", int(woman),
                      "'9/9/9'");
    dm->stampTestDate("COLVANE", woman);
    dm->ReopenUserQuery();
    auto form = openMainWindow(*dm);
    QTemporaryDir target;
    exportTo(*form, target.path());
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Сидорова Анна"))) << dialogs.last().text.toStdString();
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files).isEmpty());
}

// The item is there only with modules, and follows the list as the rest of the export menu does.
TEST_F(ResearchMenu, TheItemStandsUnderTheModulesWorkbooks)
{
    auto dm = openWithDatabase();
    add(*dm, "Петров Пётр", 30);
    auto form = openMainWindow(*dm);
    auto* menu = child<QMenu>(form.get(), "ExportExcel_Menu");
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[menu->actions().size() - 2]->isSeparator());
    EXPECT_EQ(menu->actions().back(), action(*form, "ResearchExport"));
    EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("Данные для исследования..."));
}
