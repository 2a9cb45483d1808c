#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace dovrel {
class TDovrel_DataModule;
}

// The search dialog: finds the first examinee of the list, in its current order, by the beginning or the whole of
// the name, the age or the group. The search is remembered for "Найти далее".
class TSource_Form : public QDialog {
    Q_OBJECT
public:
    explicit TSource_Form(dovrel::TDovrel_DataModule& dm, QWidget* parent = nullptr);

    // The row found by OK; -1 when none (or before OK).
    int foundRow() const { return foundRow_; }

private slots:
    void OK_ButtonClick();

private:
    dovrel::TDovrel_DataModule& dm_;
    int foundRow_ = -1;

    QLineEdit* Source_Edit;
    QComboBox* SourceField_ComboBox;
    QCheckBox* WordFull_CheckBox;
    QPushButton* OK_Button;
    QPushButton* Cancel_Button;
};
