// Everything one workstation changes on a server reaches the others: the catalogue and the groups, shown by the
// windows open over the list, and a module's result the moment the module stores it.
#include "GuiFixture.h"

#include "DB_Frm.h"
#include "DataServer.h"
#include "Group_Frm.h"
#include "Main_Frm.h"
#include "Clock.h"

#include "../../modules/quindar/Data_Frm.h"

#include <QTableWidget>
#include <QTest>

namespace dovrel::test {
namespace {

class News : public ShellGui {
protected:
    void SetUp() override
    {
        if (!dataServer())
            GTEST_SKIP() << "news between workstations need a server";
        a = openWithDatabase();
        b = openDataModule();
        b->openDatabase(a->CurrentDbId);
        b->ReopenUserQuery();
    }

    static QStringList listed(QWidget& form, const char* grid)
    {
        QStringList out;
        auto* table = child<QTableWidget>(&form, grid);
        for (int row = 0; row < table->rowCount(); ++row)
            out << table->item(row, 0)->text();
        return out;
    }

    std::unique_ptr<TDovrel_DataModule> a, b;
};

TEST_F(News, TheChooserAndTheGroupsWindowShowAnotherWorkstationsChangesWhileOpen)
{
    TDB_Form chooser(*b);
    chooser.show();
    EXPECT_EQ(listed(chooser, "DB_Grid"), QStringList{QStringLiteral("Клиника")});
    const int other = a->addDatabase(QStringLiteral("Школа"), {});
    QTRY_COMPARE_WITH_TIMEOUT(listed(chooser, "DB_Grid"),
                              (QStringList{QStringLiteral("Клиника"), QStringLiteral("Школа")}), 5000);
    a->editDatabase(other, QStringLiteral("Гимназия"), QStringLiteral("Секрет-1"));
    QTRY_COMPARE_WITH_TIMEOUT(listed(chooser, "DB_Grid"),
                              (QStringList{QStringLiteral("Гимназия"), QStringLiteral("Клиника")}), 5000);
    a->openDatabase(b->CurrentDbId);
    a->deleteDatabase(other);
    QTRY_COMPARE_WITH_TIMEOUT(listed(chooser, "DB_Grid"), QStringList{QStringLiteral("Клиника")}, 5000);
    chooser.close();

    TGroup_Form groups(*b);
    groups.show();
    const int group = a->addGroup(QStringLiteral("Первая"));
    QTRY_COMPARE_WITH_TIMEOUT(listed(groups, "Group_DBGrid"), QStringList{QStringLiteral("Первая")}, 5000);
    a->renameGroup(group, QStringLiteral("Вторая"));
    QTRY_COMPARE_WITH_TIMEOUT(listed(groups, "Group_DBGrid"), QStringList{QStringLiteral("Вторая")}, 5000);
    a->deleteGroup(group);
    QTRY_VERIFY_WITH_TIMEOUT(listed(groups, "Group_DBGrid").isEmpty(), 5000);
}

// A result stored inside a module call shows on the other workstation as tested today before the call returns.
TEST_F(News, AModulesResultIsShownElsewhereAtOnceAsTestedToday)
{
    folder.copyFromDist(QStringLiteral("DB/Quindar/content.db"));
    const qint64 id = add(*a, QStringLiteral("Иванов"));
    auto form = openMainWindow(*b);
    QTRY_COMPARE_WITH_TIMEOUT(names(*b), QStringList{QStringLiteral("Иванов")}, 5000);
    const int row = b->userQuery().rowOfId(id);
    ASSERT_FALSE(b->userQuery().dateAt(row, QStringLiteral("QUINDAR")).isValid());

    // The module's data module inside a call of workstation a: it stores, then marks the result stored.
    quindar::TQuindar_Data module;
    module.ExamineeId = static_cast<int>(id);
    module.storeRawScores(module.ExamineeId, QStringLiteral("1-1-1"));
    module.markResultStored();
    QTRY_COMPARE_WITH_TIMEOUT(b->userQuery().dateAt(b->userQuery().rowOfId(id), QStringLiteral("QUINDAR")), today(),
                              5000);
}

} // namespace
} // namespace dovrel::test
