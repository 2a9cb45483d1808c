#pragma once
// The module's main window: one button per activity for the examinee of the call.
#include <QDialog>

class QPushButton;
class QToolButton;

namespace sarvik {

class TSarvik_Data;

class TMainSarvik_Form : public QDialog {
    Q_OBJECT
public:
    explicit TMainSarvik_Form(TSarvik_Data& data);

    // Shows the window modally until it is closed. The window can be hidden and shown again meanwhile (while a
    // sub-window runs), which QDialog::exec would take for the end.
    void ShowModal();
    // The results button is enabled when the examinee's row holds a complete result.
    void RefreshData();

private:
    void Testing_ButClick();
    void InputBlank_ButClick();
    void InputScale_ButClick();
    void Result_ButClick();
    // Hides this window while a sub-window runs and shows it again, errors included, then refreshes the buttons.
    template <class F>
    void runHidden(F&& subWindow);

    TSarvik_Data& data_;
    QPushButton* Testing_But;
    QPushButton* InputBlank_But;
    QPushButton* InputScale_But;
    QPushButton* Result_But;
    QPushButton* Exit_Button;
    QToolButton* Help_But;
};

} // namespace sarvik
