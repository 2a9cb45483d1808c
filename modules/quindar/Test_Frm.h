#pragma once
#include "Data_Frm.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;

namespace quindar {

using TAnswer = std::vector<int>;

// The questionnaire on screen: one statement at a time, answered with the keys 1, 2, 3 (or the buttons), Esc goes
// back. The answer string is stored when the last statement is answered.
class TTest_Form : public QDialog {
    Q_OBJECT
public:
    TTest_Form(TQuindar_Data& data, int form, std::vector<Question> questions);

    QString FormLetter; // "A" or "B"
    int FormIndex = 0;  // 0 form A, 1 form B: stored as TypeForm
    TAnswer Answers;    // entry k: the answer 1..3 to statement k+1
    int QuestionCount = 0;
    int AnswerPos = 0; // zero-based position of the statement on screen
    bool Finished = false;

    QLabel* NumQuest_Label;
    QLabel* Statement_Label;
    QPushButton* Ans1_But;
    QPushButton* Ans2_But;
    QPushButton* Ans3_But;
    QLabel* Ans1_Label;
    QLabel* Ans2_Label;
    QLabel* Ans3_Label;
    QPushButton* Back_But;

    // Closing before the end asks whether to break the test off.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void answer(int number);
    void goBack();
    void showCurrent();
    void store();

    TQuindar_Data& data_;
    std::vector<Question> questions_;
};

// Runs the questionnaire in form 0 (A) or 1 (B); a completed test is stored and marked in the data module. A
// questionnaire without statements is reported over `owner` (the window the test was started from).
void RunTest(TQuindar_Data& data, int form, QWidget* owner);

} // namespace quindar
