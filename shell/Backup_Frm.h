#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Резервная копия": writes a backup of the data folder (DataBackup.h) into a folder the user chooses, while the
// program runs. The folder chosen last is offered again (Dovrel.ini, section "Backup", key "Folder").
class TBackup_Form : public QDialog {
    Q_OBJECT
public:
    // `dataFolder`: the folder to copy (dataFolder() for the running program).
    explicit TBackup_Form(const QString& dataFolder, QWidget* parent = nullptr);

    // The backup written by OK; empty before, or when it failed.
    QString written() const { return written_; }

private slots:
    void BrowseClick();
    void OkClick();

private:
    void showTarget();

    QString dataFolder_;
    QString written_;

    QLineEdit* Folder_Edit;
    QPushButton* Browse_Button;
    QLabel* Target_Label;
    QPushButton* Ok_Button;
    QPushButton* Cancel_Button;
};
