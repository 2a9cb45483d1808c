#pragma once
#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace dovrel {
class TDovrel_DataModule;
}

// The database chooser: the catalogue of examinee databases by name. OK opens the chosen database once its
// password is proved; its menu creates, changes and deletes databases. Cancelling at start-up ends the program.
class TDB_Form : public QDialog {
    Q_OBJECT
public:
    // The result of exec() when the user chose another place for the databases ("Расположение..."): the choice is
    // in the settings, and the data module must be opened anew.
    static constexpr int PlaceChanged = 2;

    explicit TDB_Form(dovrel::TDovrel_DataModule& dm, QWidget* parent = nullptr);

    // The database the chooser points at (ID_DB), 0 when the catalogue is empty.
    int currentDatabaseId() const;

private slots:
    void OK_ButtonClick();
    void AddDBClick();
    void EditDBClick();
    void DelDBClick();
    void PlaceClick();

private:
    // Fills the list from the catalogue and points it at `selectId` (else the first row), then sets what is
    // available: with no database only "Создать..." and "Отмена" remain.
    void fillList(int selectId);
    void updateAvailability();
    // The password check of OK, edit and delete: false (after the message) when the typed text does not prove
    // the password of the database pointed at.
    bool passwordProved();

    dovrel::TDovrel_DataModule& dm_;

    QTableWidget* DB_Grid;
    QPushButton* DBMenu_Button;
    QMenu* DB_Menu;
    QAction* AddDB;
    QAction* EditDB;
    QAction* DelDB;
    QLineEdit* Password_Edit;
    QPushButton* Place_Button;
    QPushButton* OK_Button;
    QPushButton* Cancel_Button;
};
