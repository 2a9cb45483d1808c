/*
 * Runs the database form in one of two modes, chosen by the mode string: any value other than
 * "Edit" adds a database. The constructor fills the fields in Edit mode and only then connects the
 * change slots, which enable OK. OK_ButtonClick validates through the data module's
 * checkDatabaseForm, confirms removal of a password, offers a recovery code when a password is
 * newly set, stores through addDatabase or editDatabase, shows any code that was made, and
 * accepts. storedId_ keeps the id of the database stored.
 */
#include "AddDB_Frm.h"

#include "ButtonRow.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Forms.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dovrel;

namespace {
// Longest database name the edit accepts, in characters.
constexpr int kNameLength = 150;
}

TAddDB_Form::TAddDB_Form(TDovrel_DataModule& dm, const QString& mode, int databaseId, const QString& password,
                         QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
    , dm_(dm)
    , mode_(mode)
    , databaseId_(databaseId)
{
    setObjectName(QStringLiteral("AddDB_Form"));

    auto* dbBox = new QGroupBox(QStringLiteral("База данных"), this);
    dbBox->setObjectName(QStringLiteral("DB_GroupBox"));
    NameDB_Edit = new QLineEdit(dbBox);
    NameDB_Edit->setObjectName(QStringLiteral("NameDB_Edit"));
    NameDB_Edit->setMaxLength(kNameLength);
    auto* nameLabel = new QLabel(QStringLiteral("Название базы данных"), dbBox);
    nameLabel->setBuddy(NameDB_Edit);
    auto* dbLayout = new QVBoxLayout(dbBox);
    dbLayout->addWidget(nameLabel);
    dbLayout->addWidget(NameDB_Edit);

    auto* accessBox = new QGroupBox(QStringLiteral("Ограничение доступа к базе данных"), this);
    accessBox->setObjectName(QStringLiteral("Access_GroupBox"));
    Password_Edit = new QLineEdit(accessBox);
    Password_Edit->setObjectName(QStringLiteral("Password_Edit"));
    makePasswordEdit(Password_Edit);
    PasswordAgain_Edit = new QLineEdit(accessBox);
    PasswordAgain_Edit->setObjectName(QStringLiteral("PasswordAgain_Edit"));
    makePasswordEdit(PasswordAgain_Edit);
    auto* accessLayout = new QFormLayout(accessBox);
    accessLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    accessLayout->addRow(QStringLiteral("Пароль"), Password_Edit);
    accessLayout->addRow(QStringLiteral("Подтверждение пароля"), PasswordAgain_Edit);
    auto* protection = new QLabel(QStringLiteral("С паролем данные испытуемых и результаты тестов хранятся "
                                                 "зашифрованными; без пароля данные хранятся открыто. Забытый "
                                                 "пароль не восстановить: сохраните код восстановления."),
                                  accessBox);
    protection->setObjectName(QStringLiteral("Protection_Label"));
    protection->setWordWrap(true);
    accessLayout->addRow(protection);

    const OkCancel okCancel =
        okCancelButtons(*this, {QStringLiteral("OK_Button"), QStringLiteral("Cancel_Button"), QStringLiteral("&ОК")});
    OK_Button = okCancel.ok;
    Cancel_Button = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbBox);
    layout->addWidget(accessBox);
    layout->addStretch();
    layout->addWidget(okCancel.row);

    // In Edit mode the name comes from the stored row, if there is one, and both password fields
    // get the password just proved, so they match from the start.
    if (mode_ == QLatin1String("Edit")) {
        setWindowTitle(QStringLiteral("Изменить данные о базе данных"));
        if (const auto db = dm_.database(databaseId_))
            NameDB_Edit->setText(db->name);
        Password_Edit->setText(password);
        PasswordAgain_Edit->setText(password);
    } else {
        setWindowTitle(QStringLiteral("Создать новую базу данных"));
    }
    // OK stays disabled until the user changes a field.
    OK_Button->setEnabled(false);

    // Connected after filling, so that only the user's changes count.
    connect(NameDB_Edit, &QLineEdit::textChanged, this, &TAddDB_Form::NameDB_EditChange);
    connect(Password_Edit, &QLineEdit::textChanged, this, &TAddDB_Form::Password_EditChange);
    connect(PasswordAgain_Edit, &QLineEdit::textChanged, this, &TAddDB_Form::Password_EditChange);
    connect(OK_Button, &QPushButton::clicked, this, &TAddDB_Form::OK_ButtonClick);

    fixDialogSize(this, QSize(359, 201));
}

void TAddDB_Form::NameDB_EditChange(const QString& text)
{
    // Emptying the name disables OK again.
    OK_Button->setEnabled(!text.isEmpty());
}

void TAddDB_Form::Password_EditChange()
{
    OK_Button->setEnabled(true);
}

void TAddDB_Form::OK_ButtonClick()
{
    // Each step runs inside guarded, so a throw from the data module ends the click without
    // accept().
    guarded(this, [&] {
        const bool adding = mode_ != QLatin1String("Edit");
        // Only an added database is checked for a taken name, so an edited one may keep its own
        // name.
        switch (dm_.checkDatabaseForm(adding, NameDB_Edit->text(), Password_Edit->text(), PasswordAgain_Edit->text())) {
        case DbFormRefusal::PasswordsDiffer:
            Dialogs::error(this, QStringLiteral("Пароли не совпадают!"));
            Password_Edit->setFocus();
            return;
        case DbFormRefusal::NameTaken:
            Dialogs::error(this, QStringLiteral("База данных с таким именем уже существует!"));
            NameDB_Edit->setFocus();
            return;
        case DbFormRefusal::None:
            break;
        }
        const QString password = Password_Edit->text();
        // Clearing the password of a protected database asks first; declining leaves the form open
        // with focus on the password.
        if (!adding && password.isEmpty() && dm_.databaseProtected(databaseId_) &&
            !Dialogs::ask(this,
                          QStringLiteral("Снять пароль с базы данных? Без пароля данные хранятся открыто: их "
                                         "сможет прочитать любой, у кого есть доступ к файлам."),
                          QStringLiteral("Подтверждение"), true)) {
            Password_Edit->setFocus();
            return;
        }
        // A password on a database without one: the user may take a recovery code, shown this once.
        QString code;
        // A code is offered only when a password is set on a database without one: e.g. adding
        // with a password, or editing an open database into a protected one. Changing the password
        // of a protected database offers none.
        const bool offer = !password.isEmpty() && (adding || !dm_.databaseProtected(databaseId_));
        const bool wanted =
            offer && Dialogs::ask(this,
                                  QStringLiteral("Создать код восстановления?\n\nКод восстановления открывает базу "
                                                 "данных вместо пароля, если пароль забыт. Он будет показан "
                                                 "один раз: запишите его и храните отдельно от компьютера. "
                                                 "Без кода забытый пароль означает потерю данных."),
                                  QStringLiteral("Код восстановления"));
        // A null pointer asks addDatabase or editDatabase for no recovery code.
        QString* recoveryCode = wanted ? &code : nullptr;
        if (adding) {
            storedId_ = dm_.addDatabase(NameDB_Edit->text(), password, recoveryCode);
        } else {
            dm_.editDatabase(databaseId_, NameDB_Edit->text(), password, recoveryCode);
            // Editing keeps the id of the database edited.
            storedId_ = databaseId_;
        }
        // code is filled only when a code was asked for and made.
        if (!code.isEmpty()) {
            Box box{QStringLiteral("Код восстановления"),
                    QStringLiteral("Код восстановления базы данных:\n\n%1\n\nЗапишите его. Больше он показан не "
                                   "будет. Введите его вместо пароля при выборе базы данных, если пароль забыт.")
                        .arg(code),
                    BoxIcon::Information};
            // The code is selectable, so it can be copied out of the message.
            box.selectable = true;
            Dialogs::box(this, box);
        }
        accept();
    });
}

bool ShowAddDBForm(TDovrel_DataModule& dm, const QString& mode, QWidget* parent, int databaseId,
                   const QString& password)
{
    TAddDB_Form form(dm, mode, databaseId, password, parent);
    // Only whether OK stored a database reaches the caller; the form's storedId is not passed on.
    return form.exec() == QDialog::Accepted;
}
