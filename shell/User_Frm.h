#pragma once
#include <QAbstractSpinBox>
#include <QDialog>

#include "Calc_Unit.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dovrel {
class TDovrel_DataModule;
struct Examinee;
} // namespace dovrel

// The age field: a number with up and down buttons that still takes any text typed, because the editor's OK
// checks the text itself (a number from 5 to 120) and says what is wrong.
class TAgeSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr int kMaximum = 120;

    explicit TAgeSpinEdit(QWidget* parent = nullptr);
    void setText(const QString& text);
    void stepBy(int steps) override;

signals:
    void changed();

protected:
    StepEnabled stepEnabled() const override;
};

// The examinee editor: adds an examinee to the open database (mode "Add") or changes the current one ("Edit").
class TUser_Form : public QDialog {
    Q_OBJECT
public:
    // In mode "Edit", `examinee` is the current examinee.
    TUser_Form(dovrel::TDovrel_DataModule& dm, const QString& mode, const std::optional<dovrel::Examinee>& examinee,
               QWidget* parent = nullptr);
    ~TUser_Form() override;

    // The examinee stored by OK (the new one or the edited one); 0 before.
    qint64 examineeId() const { return examineeId_; }

private slots:
    void Fio_EditChange(const QString& text);
    void Sex_ComboBoxChange();
    void Group_ButClick();
    void Ok_ButtonClick();

private:
    void FillGroupList();

    dovrel::TDovrel_DataModule& dm_;
    QString mode_;
    qint64 editedId_ = 0;
    // The values the edit started from: written only over these (another workstation may change them meanwhile).
    std::optional<dovrel::ExamineeInput> before_;
    void showValues(const dovrel::ExamineeInput& values);
    qint64 examineeId_ = 0;

    QLineEdit* Fio_Edit;
    QComboBox* Sex_ComboBox;
    TAgeSpinEdit* Age_SpinEdit;
    QComboBox* Group_ComboBox;
    QToolButton* Group_But;
    QPushButton* Ok_Button;
    QPushButton* Cancel_Button;
};
