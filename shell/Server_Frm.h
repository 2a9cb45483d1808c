#pragma once
// Where the examinee databases are: "Этот компьютер" (files in the DB folder) or a PostgreSQL server (host, port,
// database, user, TLS mode). The choice is kept in Dovrel.ini, section "Server", never with a password.
#include "Database.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TServer_Form : public QDialog {
    Q_OBJECT
public:
    TServer_Form(const std::optional<dovrel::ServerSettings>& current, QWidget* parent = nullptr);

    // The choice: nothing for this computer.
    std::optional<dovrel::ServerSettings> choice() const;

private:
    void updateAvailability();

    QRadioButton* ThisComputer_Radio;
    QRadioButton* Server_Radio;
    QLineEdit* Host_Edit;
    QSpinBox* Port_Spin;
    QLineEdit* Database_Edit;
    QLineEdit* User_Edit;
    QComboBox* SslMode_Combo;
    QPushButton* Ok_Button;
    QPushButton* Cancel_Button;
};

namespace dovrel {

// The password of the server's user, asked when libpq finds none; nothing when the user cancels.
std::optional<QByteArray> askServerPassword(QWidget* parent, const ServerSettings& server);

} // namespace dovrel
