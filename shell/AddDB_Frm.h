#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace dovrel {
class TDovrel_DataModule;
}

// The database form: creates an examinee database (mode "Add") or changes the name and password of one (mode
// "Edit"). Either way the database it stores becomes the open one.
class TAddDB_Form : public QDialog {
    Q_OBJECT
public:
    // In mode "Edit", `databaseId` is the database to change and `password` the password the user has just proved
    // in the chooser (the stored form cannot be turned back into the text).
    TAddDB_Form(dovrel::TDovrel_DataModule& dm, const QString& mode, int databaseId = 0, const QString& password = {},
                QWidget* parent = nullptr);

    // The database stored by OK; 0 before.
    int storedId() const { return storedId_; }

private slots:
    void NameDB_EditChange(const QString& text);
    void Password_EditChange();
    void OK_ButtonClick();

private:
    dovrel::TDovrel_DataModule& dm_;
    QString mode_;
    int databaseId_;
    int storedId_ = 0;

    QLineEdit* NameDB_Edit;
    QLineEdit* Password_Edit;
    QLineEdit* PasswordAgain_Edit;
    QPushButton* OK_Button;
    QPushButton* Cancel_Button;
};

// ShowAddDBForm: opens the database form modally; true when a database was stored.
bool ShowAddDBForm(dovrel::TDovrel_DataModule& dm, const QString& mode, QWidget* parent, int databaseId = 0,
                   const QString& password = {});
