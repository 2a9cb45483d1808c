/*
 * Dialog choosing where the examinee databases live: on this computer, or on a PostgreSQL server
 * given by host, port, database, user and TLS mode. The constructor builds the widgets, fills them
 * from the current settings and connects the radio button and the database name to
 * `updateAvailability`. That method enables the server fields and allows OK only when a server has
 * a database name. `choice()` reads the fields back trimmed. `askServerPassword` asks for a
 * password in a separate input dialog and returns it as UTF-8 bytes.
 */
#include "Server_Frm.h"

#include "ButtonRow.h"
#include "DataServer.h"
#include "Forms.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace dovrel;

namespace {
// What each TLS mode of libpq means to an administrator.
QString sslModeText(const QString& mode)
{
    // The table is built once. A mode missing from it shows with empty parentheses, e.g. "foo ()".
    static const QHash<QString, QString> texts{
        {QStringLiteral("disable"), QStringLiteral("без шифрования")},
        {QStringLiteral("allow"), QStringLiteral("шифрование, если сервер требует")},
        {QStringLiteral("prefer"), QStringLiteral("шифрование, если сервер умеет")},
        {QStringLiteral("require"), QStringLiteral("только с шифрованием")},
        {QStringLiteral("verify-ca"), QStringLiteral("шифрование и проверка сертификата")},
        {QStringLiteral("verify-full"), QStringLiteral("шифрование, проверка сертификата и имени сервера")},
    };
    return QStringLiteral("%1 (%2)").arg(mode, texts.value(mode));
}
} // namespace

TServer_Form::TServer_Form(const std::optional<ServerSettings>& current, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Server_Form"));
    setWindowTitle(QStringLiteral("Расположение баз данных"));
    setWindowIcon(applicationIcon());

    ThisComputer_Radio = new QRadioButton(QStringLiteral("Этот компьютер"), this);
    ThisComputer_Radio->setObjectName(QStringLiteral("ThisComputer_Radio"));
    Server_Radio = new QRadioButton(QStringLiteral("Сервер баз данных PostgreSQL"), this);
    Server_Radio->setObjectName(QStringLiteral("Server_Radio"));

    auto* box = new QGroupBox(QStringLiteral("Сервер"), this);
    Host_Edit = new QLineEdit(box);
    Host_Edit->setObjectName(QStringLiteral("Host_Edit"));
    Host_Edit->setPlaceholderText(QStringLiteral("localhost"));
    Port_Spin = new QSpinBox(box);
    Port_Spin->setObjectName(QStringLiteral("Port_Spin"));
    Port_Spin->setRange(1, 65535);
    Port_Spin->setValue(5432);
    Database_Edit = new QLineEdit(box);
    Database_Edit->setObjectName(QStringLiteral("Database_Edit"));
    User_Edit = new QLineEdit(box);
    User_Edit->setObjectName(QStringLiteral("User_Edit"));
    SslMode_Combo = new QComboBox(box);
    SslMode_Combo->setObjectName(QStringLiteral("SslMode_Combo"));
    // The item text is the description and the item data is the raw mode string; `choice()` and
    // the prefill use only the data.
    for (const QString& mode : sslModes())
        SslMode_Combo->addItem(sslModeText(mode), mode);
    // Defaults used when no current settings exist: port 5432, mode "prefer".
    SslMode_Combo->setCurrentIndex(SslMode_Combo->findData(QStringLiteral("prefer")));

    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("Адрес сервера:"), Host_Edit);
    form->addRow(QStringLiteral("Порт:"), Port_Spin);
    form->addRow(QStringLiteral("База данных:"), Database_Edit);
    form->addRow(QStringLiteral("Пользователь:"), User_Edit);
    form->addRow(QStringLiteral("Шифрование:"), SslMode_Combo);

    const OkCancel okCancel = okCancelButtons(*this, {QStringLiteral("Ok_Button"), QStringLiteral("Cancel_Button")});
    Ok_Button = okCancel.ok;
    Cancel_Button = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ThisComputer_Radio);
    layout->addWidget(Server_Radio);
    layout->addWidget(box);
    layout->addWidget(okCancel.row);

    if (current) {
        Server_Radio->setChecked(true);
        Host_Edit->setText(current->host);
        // A port of 0 or less keeps the 5432 default.
        if (current->port > 0)
            Port_Spin->setValue(current->port);
        Database_Edit->setText(current->database);
        User_Edit->setText(current->user);
        // A stored mode that is not in the list falls back to the first item (index 0).
        SslMode_Combo->setCurrentIndex(std::max(0, SslMode_Combo->findData(current->sslmode)));
    } else {
        ThisComputer_Radio->setChecked(true);
    }
    // The signals are connected after the prefill, so setting the radio above triggers nothing.
    // The explicit call at the end sets the initial enabled state.
    connect(Server_Radio, &QRadioButton::toggled, this, &TServer_Form::updateAvailability);
    connect(Database_Edit, &QLineEdit::textChanged, this, &TServer_Form::updateAvailability);
    connect(Ok_Button, &QPushButton::clicked, this, &QDialog::accept);
    updateAvailability();
    Host_Edit->setMinimumWidth(260);
}

void TServer_Form::updateAvailability()
{
    const bool server = Server_Radio->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(Host_Edit), static_cast<QWidget*>(Port_Spin), static_cast<QWidget*>(Database_Edit),
          static_cast<QWidget*>(User_Edit), static_cast<QWidget*>(SslMode_Combo)})
        w->setEnabled(server);
    // A server needs at least its database's name.
    Ok_Button->setEnabled(!server || !Database_Edit->text().trimmed().isEmpty());
}

std::optional<ServerSettings> TServer_Form::choice() const
{
    // "This computer" gives nothing, whatever the server fields hold.
    if (!Server_Radio->isChecked())
        return std::nullopt;
    ServerSettings s;
    s.host = Host_Edit->text().trimmed();
    // The port is always taken from the spin box, so it lies in 1–65535.
    s.port = Port_Spin->value();
    s.database = Database_Edit->text().trimmed();
    s.user = User_Edit->text().trimmed();
    s.sslmode = SslMode_Combo->currentData().toString();
    return s;
}

namespace dovrel {

std::optional<QByteArray> askServerPassword(QWidget* parent, const ServerSettings& server)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ServerPassword_Dialog"));
    dialog.setWindowTitle(QStringLiteral("Пароль сервера баз данных"));
    // An empty host is shown as localhost, the same as the edit's placeholder.
    dialog.setLabelText(QStringLiteral("Пароль пользователя «%1» сервера %2:")
                            .arg(server.user, server.host.isEmpty() ? QStringLiteral("localhost") : server.host));
    dialog.setTextEchoMode(QLineEdit::Password);
    // Cancel gives nothing. Accepting an empty field gives an empty byte array, which is different
    // from nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toUtf8();
}

} // namespace dovrel
