/*
 * Shows the examinee groups in a one-column list and lets the user add, rename and delete them
 * through the data module. Each item keeps the group's id in Qt::UserRole, and every change is
 * followed by fillList, which reads all groups again and decides which row is current. The buttons
 * run inside guarded, and Edit and Delete are enabled only while the list has rows.
 */
#include "Group_Frm.h"

#include "DataMod.h"
#include "Dialogs.h"
#include "Forms.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace dovrel;

TGroup_Form::TGroup_Form(TDovrel_DataModule& dm, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
    , dm_(dm)
{
    setObjectName(QStringLiteral("Group_Form"));
    setWindowTitle(QStringLiteral("Группы тестируемых"));

    // One column with both headers hidden; the width of 196 is also used for the minimum size
    // below.
    Group_DBGrid = new QTableWidget(0, 1, this);
    Group_DBGrid->setObjectName(QStringLiteral("Group_DBGrid"));
    Group_DBGrid->horizontalHeader()->hide();
    Group_DBGrid->verticalHeader()->hide();
    Group_DBGrid->setColumnWidth(0, 196);
    Group_DBGrid->horizontalHeader()->setStretchLastSection(true);
    // Rows are one text line plus 6 pixels high.
    Group_DBGrid->verticalHeader()->setDefaultSectionSize(Group_DBGrid->fontMetrics().height() + 6);
    Group_DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Group_DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Group_DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Group_DBGrid->setTabKeyNavigation(false);
    // The minimum width holds the 196-pixel column, both frame edges and 18 more pixels.
    Group_DBGrid->setMinimumSize(196 + 2 * Group_DBGrid->frameWidth() + 18, 220);
    auto* label = new QLabel(QStringLiteral("Группы"), this);
    label->setBuddy(Group_DBGrid);

    Add_But = new QPushButton(QStringLiteral("&Добавить"), this);
    Add_But->setObjectName(QStringLiteral("Add_But"));
    Edit_But = new QPushButton(QStringLiteral("&Изменить"), this);
    Edit_But->setObjectName(QStringLiteral("Edit_But"));
    Del_But = new QPushButton(QStringLiteral("&Удалить"), this);
    Del_But->setObjectName(QStringLiteral("Del_But"));
    Ok_But = new QPushButton(QStringLiteral("&OK"), this);
    Ok_But->setObjectName(QStringLiteral("Ok_But"));
    Ok_But->setDefault(true);

    auto* side = new QVBoxLayout;
    side->addWidget(Add_But);
    side->addWidget(Edit_But);
    side->addWidget(Del_But);
    side->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(Group_DBGrid, 1, 0);
    layout->addLayout(side, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Ok_But);
    layout->addLayout(bottom, 2, 0, 1, 2);

    connect(Add_But, &QPushButton::clicked, this, &TGroup_Form::Add_ButClick);
    connect(Edit_But, &QPushButton::clicked, this, &TGroup_Form::Edit_ButClick);
    connect(Group_DBGrid, &QTableWidget::cellDoubleClicked, this, &TGroup_Form::Edit_ButClick);
    connect(Del_But, &QPushButton::clicked, this, &TGroup_Form::Del_ButClick);
    connect(Ok_But, &QPushButton::clicked, this, &QDialog::accept);

    // The list is filled before sizing, so sizeHint already counts its contents.
    fillList(0);
    fixDialogSize(this, sizeHint());
}

void TGroup_Form::fillList(int selectId, int fallbackRow)
{
    const auto groups = dm_.groups();
    // Setting the count to 0 first removes every old item before the new rows are made.
    Group_DBGrid->setRowCount(0);
    Group_DBGrid->setRowCount(static_cast<int>(groups.size()));
    int selectRow = fallbackRow;
    for (int row = 0; row < static_cast<int>(groups.size()); ++row) {
        auto* item = new QTableWidgetItem(groups[row].name);
        item->setData(Qt::UserRole, groups[row].id);
        Group_DBGrid->setItem(row, 0, item);
        // A matching id overrides fallbackRow.
        if (groups[row].id == selectId)
            selectRow = row;
    }
    const bool any = Group_DBGrid->rowCount() > 0;
    if (any)
        Group_DBGrid->setCurrentCell(std::clamp(selectRow, 0, Group_DBGrid->rowCount() - 1), 0);
    Edit_But->setEnabled(any);
    Del_But->setEnabled(any);
}

int TGroup_Form::currentGroupId() const
{
    const int row = Group_DBGrid->currentRow();
    // 0 is returned when no row is current, and the buttons treat it as no group.
    return row >= 0 && row < Group_DBGrid->rowCount() ? Group_DBGrid->item(row, 0)->data(Qt::UserRole).toInt() : 0;
}

QString TGroup_Form::currentGroupName() const
{
    const int row = Group_DBGrid->currentRow();
    return row >= 0 && row < Group_DBGrid->rowCount() ? Group_DBGrid->item(row, 0)->text() : QString();
}

void TGroup_Form::Add_ButClick()
{
    guarded(this, [&] {
        const auto name = Dialogs::askText(this, QStringLiteral("Добавить группу"), QStringLiteral("Группа"));
        // A cancelled dialog or an empty name adds nothing, without any message.
        if (!name || name->isEmpty())
            return;
        // The id addGroup returns is selected, so the new group becomes current.
        fillList(dm_.addGroup(*name));
    });
}

void TGroup_Form::Edit_ButClick()
{
    guarded(this, [&] {
        const int id = currentGroupId();
        if (id == 0)
            return;
        const QString current = currentGroupName();
        const auto name =
            Dialogs::askText(this, QStringLiteral("Изменить название группы"), QStringLiteral("Группа"), current);
        // A cancelled dialog or an unchanged name writes nothing.
        if (!name || *name == current)
            return;
        if (name->isEmpty()) {
            Dialogs::error(this, QStringLiteral("Название группы должно быть заполнено!"));
            return;
        }
        dm_.renameGroup(id, *name);
        // The list is reread, so the renamed group lands at its sorted place and stays current by
        // id.
        fillList(id);
    });
}

void TGroup_Form::Del_ButClick()
{
    guarded(this, [&] {
        const int id = currentGroupId();
        if (id == 0 || !Dialogs::confirmDeletion(this, QStringLiteral("Вы действительно хотите удалить группу?")))
            return;
        // The row is read before deleting, so the group that moves up into it becomes current.
        const int row = Group_DBGrid->currentRow();
        dm_.deleteGroup(id);
        fillList(0, row);
    });
}
