/*
 * Builds and runs the database chooser: a one-column grid of catalogue databases, a password
 * field, a menu to create, change and delete databases, and OK, Cancel and "Расположение..."
 * buttons. Each grid row keeps its ID_DB under Qt::UserRole, and every action finds its database
 * through currentDatabaseId. OK, edit and delete first prove the typed password with
 * passwordProved, then call the data module; after a change, fillList rereads the catalogue,
 * reselects a row and resets which controls are enabled. Each slot body runs inside guarded(this,
 * ...), and a place change ends the dialog with PlaceChanged instead of accept.
 */
#include "DB_Frm.h"

#include "AddDB_Frm.h"
#include "ButtonRow.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Forms.h"
#include "ProgramFolder.h"
#include "Server_Frm.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace dovrel;

namespace {
// Adds a captioned action to `menu` under the object name `name`, with `hint` as both tooltip and
// status-bar text.
QAction* menuAction(QMenu* menu, const QString& name, const QString& caption, const QString& hint)
{
    auto* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}
} // namespace

TDB_Form::TDB_Form(TDovrel_DataModule& dm, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
    , dm_(dm)
{
    setObjectName(QStringLiteral("DB_Form"));
    setWindowTitle(QStringLiteral("Выбор базы данных"));
    setWindowIcon(applicationIcon());

    auto* box = new QGroupBox(QStringLiteral("Базы данных"), this);
    box->setObjectName(QStringLiteral("DB_GroupBox"));

    DB_Grid = new QTableWidget(0, 1, box);
    DB_Grid->setObjectName(QStringLiteral("DB_Grid"));
    DB_Grid->horizontalHeader()->hide();
    DB_Grid->verticalHeader()->hide();
    DB_Grid->setColumnWidth(0, 350);
    DB_Grid->horizontalHeader()->setStretchLastSection(true);
    // Each row is the font's height plus 6 pixels.
    DB_Grid->verticalHeader()->setDefaultSectionSize(DB_Grid->fontMetrics().height() + 6);
    DB_Grid->setShowGrid(true);
    DB_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DB_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DB_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    DB_Grid->setTabKeyNavigation(false);
    // The chosen database stays marked when the focus is in the password field.
    QPalette pal = DB_Grid->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    DB_Grid->setPalette(pal);
    auto* listLabel = new QLabel(QStringLiteral("Доступные базы данных"), box);
    listLabel->setBuddy(DB_Grid);

    DB_Menu = new QMenu(this);
    DB_Menu->setObjectName(QStringLiteral("DB_Menu"));
    DB_Menu->setToolTipsVisible(true);
    AddDB = menuAction(DB_Menu, QStringLiteral("AddDB"), QStringLiteral("&Создать..."),
                       QStringLiteral("Создать новую базу данных"));
    EditDB = menuAction(DB_Menu, QStringLiteral("EditDB"), QStringLiteral("Изменить данные..."),
                        QStringLiteral("Изменить данные базы данных"));
    DB_Menu->addSeparator();
    DelDB = menuAction(DB_Menu, QStringLiteral("DelDB"), QStringLiteral("Удалить..."),
                       QStringLiteral("Удалить существующую базу данных"));

    DBMenu_Button = new QPushButton(QStringLiteral("Работа с БД"), box);
    DBMenu_Button->setObjectName(QStringLiteral("DBMenu_Button"));
    DBMenu_Button->setFlat(true);
    DBMenu_Button->setAutoDefault(false);
    DBMenu_Button->setMenu(DB_Menu);

    DB_Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is in viewport coordinates, so it is mapped to global coordinates
    // before the menu pops up there.
    connect(DB_Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { DB_Menu->popup(DB_Grid->viewport()->mapToGlobal(at)); });

    Password_Edit = new QLineEdit(box);
    Password_Edit->setObjectName(QStringLiteral("Password_Edit"));
    // Long enough for a recovery code too ("7K3M-QX9H-...", 34 characters), which opens a protected database
    // whose password is forgotten.
    makePasswordEdit(Password_Edit, 40);
    auto* passwordLabel = new QLabel(QStringLiteral("Пароль доступа:"), box);
    passwordLabel->setBuddy(Password_Edit);

    auto* top = new QHBoxLayout;
    top->addWidget(listLabel);
    top->addStretch();
    top->addWidget(DBMenu_Button);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(passwordLabel);
    passwordRow->addWidget(Password_Edit, 1);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addLayout(top);
    boxLayout->addWidget(DB_Grid, 1);
    boxLayout->addLayout(passwordRow);

    const OkCancel okCancel = okCancelButtons(*this, {QStringLiteral("OK_Button"), QStringLiteral("Cancel_Button")});
    OK_Button = okCancel.ok;
    Cancel_Button = okCancel.cancel;
    Cancel_Button->setToolTip(QStringLiteral("Выйти из программы"));
    Cancel_Button->setStatusTip(QStringLiteral("Выйти из программы"));
    Place_Button = new QPushButton(QStringLiteral("&Расположение..."), this);
    Place_Button->setObjectName(QStringLiteral("Place_Button"));
    Place_Button->setAutoDefault(false);
    Place_Button->setToolTip(QStringLiteral("Базы данных на этом компьютере или на сервере"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Place_Button);
    buttons->addWidget(okCancel.row, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);

    connect(OK_Button, &QPushButton::clicked, this, &TDB_Form::OK_ButtonClick);
    connect(Place_Button, &QPushButton::clicked, this, &TDB_Form::PlaceClick);
    // A double-click takes the same path as OK, password check included.
    connect(DB_Grid, &QTableWidget::cellDoubleClicked, this, &TDB_Form::OK_ButtonClick);
    connect(AddDB, &QAction::triggered, this, &TDB_Form::AddDBClick);
    connect(EditDB, &QAction::triggered, this, &TDB_Form::EditDBClick);
    connect(DelDB, &QAction::triggered, this, &TDB_Form::DelDBClick);

    // Starts on the data module's current database, or on the first row when that database is not
    // listed.
    fillList(dm_.CurrentDbId);
    fixDialogSize(this, QSize(400, 248));
    DB_Grid->setFocus();
}

int TDB_Form::currentDatabaseId() const
{
    const int row = DB_Grid->currentRow();
    // 0 is the "nothing chosen" value that OK tests; with no rows, fillList sets no current cell,
    // so this branch is taken.
    if (row < 0 || row >= DB_Grid->rowCount())
        return 0;
    return DB_Grid->item(row, 0)->data(Qt::UserRole).toInt();
}

void TDB_Form::fillList(int selectId)
{
    const auto databases = dm_.databases();
    // Dropping to zero rows first deletes the old items, so no row of the previous catalogue
    // survives the refill.
    DB_Grid->setRowCount(0);
    DB_Grid->setRowCount(static_cast<int>(databases.size()));
    // Row 0 is the fallback: for ids 3, 7, 9, a selectId of 7 selects row 1, and a selectId of 5
    // selects row 0.
    int selectRow = 0;
    for (int row = 0; row < static_cast<int>(databases.size()); ++row) {
        auto* item = new QTableWidgetItem(databases[row].name);
        item->setData(Qt::UserRole, databases[row].id);
        DB_Grid->setItem(row, 0, item);
        if (databases[row].id == selectId)
            selectRow = row;
    }
    // An empty catalogue gets no current cell, which leaves currentDatabaseId at 0.
    if (DB_Grid->rowCount() > 0)
        DB_Grid->setCurrentCell(selectRow, 0);
    updateAvailability();
}

void TDB_Form::updateAvailability()
{
    const bool any = DB_Grid->rowCount() > 0;
    EditDB->setEnabled(any);
    DelDB->setEnabled(any);
    OK_Button->setEnabled(any);
    Password_Edit->setEnabled(any);
    // Without a database the password field takes the grey of a menu, as a field nobody can fill.
    QPalette pal = Password_Edit->palette();
    // The field's Base colour is the dialog's active Base when a database exists, otherwise its
    // Button colour.
    pal.setColor(QPalette::Base, any ? palette().color(QPalette::Active, QPalette::Base)
                                     : palette().color(QPalette::Active, QPalette::Button));
    Password_Edit->setPalette(pal);
}

bool TDB_Form::passwordProved()
{
    const int id = currentDatabaseId();
    // An id of 0 fails the same way as a wrong password, with the same message.
    if (id != 0 && dm_.checkPassword(id, Password_Edit->text()))
        return true;
    Dialogs::error(this, QStringLiteral("Неправильный пароль к базе данных!"));
    // Focus goes back to the field so the password can be retyped at once.
    Password_Edit->setFocus();
    return false;
}

void TDB_Form::OK_ButtonClick()
{
    guarded(this, [&] {
        // With nothing chosen, OK does nothing and shows no message.
        if (currentDatabaseId() == 0 || !passwordProved())
            return;
        // If opening throws, accept() is not reached and the chooser stays open.
        dm_.openDatabase(currentDatabaseId());
        accept();
    });
}

void TDB_Form::AddDBClick()
{
    guarded(this, [&] {
        // "Add" mode with id 0 and no password; the list is refilled only when the form is
        // accepted, then points at the stored database.
        TAddDB_Form form(dm_, QStringLiteral("Add"), 0, {}, this);
        if (form.exec() == QDialog::Accepted)
            fillList(form.storedId());
    });
}

void TDB_Form::EditDBClick()
{
    guarded(this, [&] {
        if (!passwordProved())
            return;
        const int id = currentDatabaseId();
        // Proved by a recovery code (longer than any password), the form starts without a password: a new one is
        // typed there.
        const QString typed = Password_Edit->text();
        TAddDB_Form form(dm_, QStringLiteral("Edit"), id, typed.size() <= kPasswordLength ? typed : QString(), this);
        // The list is refilled whether the form was accepted or cancelled, since the name may have
        // changed.
        form.exec();
        // Clearing the field means the next edit or delete must prove the password again.
        Password_Edit->clear();
        fillList(id);
    });
}

void TDB_Form::DelDBClick()
{
    guarded(this, [&] {
        if (!passwordProved())
            return;
        const int id = currentDatabaseId();
        // The open database is refused before any confirmation is asked.
        if (dm_.isOpenDatabase(id)) {
            Dialogs::error(this, QStringLiteral("Не могу удалить открытую базу данных!"));
        } else if (Dialogs::confirmDeletion(this, QStringLiteral("Вы действительно хотите удалить базу данных?"))) {
            dm_.deleteDatabase(id);
            // After deletion the list points at the current database again, which cannot be the
            // one just deleted because the open one is never deleted here.
            fillList(dm_.CurrentDbId);
        }
        // Cleared on every branch, including refusal and a declined confirmation.
        Password_Edit->clear();
    });
}

void TDB_Form::PlaceClick()
{
    guarded(this, [&] {
        QSettings ini(dataPath(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
        const std::optional<ServerSettings> current = dataServer();
        TServer_Form form(current, this);
        // An unchanged choice, or a cancelled form, leaves the settings untouched and keeps the
        // chooser open.
        if (form.exec() != QDialog::Accepted || form.choice() == current)
            return;
        writeServerSetting(ini, form.choice());
        // The file is synced before the dialog closes, so whoever reopens the data module reads
        // the new place.
        ini.sync();
        // Closes with result 2 (PlaceChanged) rather than accept, telling the caller to open the
        // data module anew.
        done(PlaceChanged);
    });
}
