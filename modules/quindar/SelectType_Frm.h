#pragma once
#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quindar {

// The choice of questionnaire form before the test.
class TSelectType_Form : public QDialog {
    Q_OBJECT
public:
    TSelectType_Form();
    int selectedIndex() const;
    void select(int index);

    QGroupBox* TypeQ;
    QRadioButton* TypeQ_A;
    QRadioButton* TypeQ_B;
    QPushButton* Ok_But;
    QPushButton* Cancel_But;
};

// 0 for form A, 1 for form B, or -1 when the choice was cancelled; `initial` is preselected.
int SelectTestForm(int initial);

} // namespace quindar
