#pragma once
// The entry window: the examiner types in the two colour rankings (eight colour numbers each) from the cards.

#include "Calc_Unit.h"

#include <QDialog>

#include <exception>

class QPushButton;
class QStandardItemModel;

namespace dovrel::colvane {

class ColorGridView;
class TColvane_Data;

class TBlank_Form : public QDialog {
    Q_OBJECT
public:
    // Shows the stored rows of the current examinee, or empty rows.
    explicit TBlank_Form(TColvane_Data& data);
    ~TBlank_Form() override;

    // Once the window is on screen: reports over it a stored row that could not be shown.
    void FormShow();

    // The row of the grid as it stands (0 or 1).
    EnteredRow enteredRow(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void Ok_ButClick();

    TColvane_Data& data_;
    std::exception_ptr loadError_;
    QStandardItemModel* Blank_MemoryData;
    ColorGridView* DBGridEh1;
    QPushButton* Ok_But;
    QPushButton* Cancel_But;
};

} // namespace dovrel::colvane
