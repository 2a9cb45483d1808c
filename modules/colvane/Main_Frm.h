#pragma once
// The module's main window: one button per activity (entry of the colour choices, results, help, close).

#include <QWidget>

class QEventLoop;
class QLabel;
class QPushButton;
class QToolButton;

namespace dovrel::colvane {

class TColvane_Data;

class TMainColvane_Form : public QWidget {
    Q_OBJECT
public:
    explicit TMainColvane_Form(TColvane_Data& data);
    ~TMainColvane_Form() override;

    // Shows the window modally and returns when it is closed. (A dialog's own loop would end as soon as the window
    // is hidden, and the window hides while the entry or results window is open.)
    void runModal();

    void RefreshData();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InputBlank_ButClick();
    void Result_ButClick();
    void Help_ButClick();

    // Runs a sub-window with this window hidden, and shows this window again, also when an error passes.
    template <class F>
    void whileHidden(F&& command);

    TColvane_Data& data_;
    QEventLoop* loop_ = nullptr;
    QLabel* Image1;
    QPushButton* InputBlank_But;
    QPushButton* Result_But;
    QPushButton* Exit_Button;
    QToolButton* Help_But;
};

} // namespace dovrel::colvane
