#pragma once
#include <QWidget>

#include <functional>

class QEventLoop;
class QPushButton;

namespace quindar {

class TQuindar_Data;

// The module's main window: one button per activity for the examinee of the call. It runs modally, and it is
// hidden while a sub-window runs, which would end a dialog's modal loop: so it is a window with a loop of its own.
class TMainQuindar_Form : public QWidget {
    Q_OBJECT
public:
    explicit TMainQuindar_Form(TQuindar_Data& data);

    // Shows the window modally and returns when it closes.
    void exec();

    // Offers the results only when answers or raw scores are stored for the examinee.
    void RefreshData();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Test_ButClick();
    void Blank_ButClick();
    void Balls_ButClick();
    void Result_ButClick();
    void Help_ButClick();
    // Hides this window while a sub-window runs and brings it back on every path.
    void runHidden(const std::function<void()>& command, bool refresh);

    TQuindar_Data& data_;
    QEventLoop* loop_ = nullptr;
    QPushButton* Test_But;
    QPushButton* Blank_But;
    QPushButton* Balls_But;
    QPushButton* Result_But;
    QPushButton* Exit_Button;
    QPushButton* Help_But;
};

} // namespace quindar
