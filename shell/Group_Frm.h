#pragma once
#include <QDialog>

class QPushButton;
class QTableWidget;

namespace dovrel {
class TDovrel_DataModule;
}

// The groups of examinees: add, rename and delete. An examinee keeps its group's name as text, so renaming or
// deleting a group changes no examinee.
class TGroup_Form : public QDialog {
    Q_OBJECT
public:
    explicit TGroup_Form(dovrel::TDovrel_DataModule& dm, QWidget* parent = nullptr);

private slots:
    void Add_ButClick();
    void Edit_ButClick();
    void Del_ButClick();

private:
    // Fills the list by name and makes `selectId` current (else the row at `fallbackRow`).
    void fillList(int selectId, int fallbackRow = 0);
    int currentGroupId() const;
    QString currentGroupName() const;

    dovrel::TDovrel_DataModule& dm_;
    QTableWidget* Group_DBGrid;
    QPushButton* Add_But;
    QPushButton* Edit_But;
    QPushButton* Del_But;
    QPushButton* Ok_But;
};
