#pragma once
// The on-screen administration: one statement at a time, true or false, with stepping back, interruption and
// resumption. Keys: 1 true, 2 false, Esc back.
#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;

namespace sarvik {

class TSarvik_Data;

class TTesting_Form : public QDialog {
    Q_OBJECT
public:
    explicit TTesting_Form(TSarvik_Data& data);

    // Once the window is on screen: an interrupted administration is offered to go on where it stopped.
    void FormShow();

    int current() const { return k_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Every close request stores the answers so far; an unfinished administration asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void Yes_ButClick(int tag);
    void Back_ButClick();
    void showCurrent();
    bool closeRequested();

    TSarvik_Data& data_;
    std::vector<QChar> buffer_; // index i: the answer to item i (1..N)
    int n_ = 0;
    int k_ = 1; // the item shown; answers 1..k-1 count
    bool finished_ = false;
    bool feminine_ = false;

    QLabel* NumQuestion_Label;
    QLabel* Statement_Label;
    QPushButton* Yes_But;
    QPushButton* No_But;
    QPushButton* Back_But;
};

} // namespace sarvik
