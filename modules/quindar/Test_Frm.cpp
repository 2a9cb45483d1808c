/*
 * Runs a three-choice questionnaire in a modal dialog, one statement at a time. RunTest loads the
 * statements of a form and opens TTest_Form on them. The form keeps a zero-based AnswerPos and the
 * Answers vector: answer() fills an entry and moves forward, goBack() moves back, and
 * showCurrent() paints the statement at AnswerPos. When the last statement is answered, store()
 * writes the answers as one string of digits through the data module and marks the result stored,
 * and only then does the dialog close as accepted; closing earlier goes through reject(), which
 * asks first.
 */
#include "Test_Frm.h"

#include "ModuleKit.h"
#include "Ui_Unit.h"

#include "Dialogs.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quindar {

// Any form other than 1 counts as form A, so 0, 2 and -1 all give letter "A" and FormIndex 0.
// QuestionCount is read from the vector before it is moved into questions_, which works because
// QuestionCount is declared before questions_.
TTest_Form::TTest_Form(TQuindar_Data& data, int form, std::vector<Question> questions)
    : FormLetter(form == 1 ? QStringLiteral("B") : QStringLiteral("A"))
    , FormIndex(form == 1 ? 1 : 0)
    , QuestionCount(static_cast<int>(questions.size()))
    , data_(data)
    , questions_(std::move(questions))
{
    setObjectName(QStringLiteral("Test_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Тестирование"));
    // Every entry starts at 0, a value no key or button writes, so an entry still at 0 has not
    // been answered yet.
    Answers.assign(QuestionCount, 0);

    NumQuest_Label = new QLabel(this);
    NumQuest_Label->setObjectName(QStringLiteral("NumQuest_Label"));
    NumQuest_Label->setFont(dovrel::boldFont(font()));

    Statement_Label = new QLabel(this);
    Statement_Label->setObjectName(QStringLiteral("Statement_Label"));
    Statement_Label->setFont(dovrel::boldFont(font(), 3));
    Statement_Label->setWordWrap(true);
    Statement_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette navy = Statement_Label->palette();
    navy.setColor(QPalette::WindowText, dovrel::look::kNavy);
    Statement_Label->setPalette(navy);
    // The height is fixed at four lines of text plus 4 pixels, so a long statement does not resize
    // the window from one statement to the next.
    Statement_Label->setFixedHeight(QFontMetrics(Statement_Label->font()).lineSpacing() * 4 + 4);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* answers = new QGridLayout;
    answers->setHorizontalSpacing(12);
    answers->setColumnStretch(1, 1);
    QPushButton** buttons[] = {&Ans1_But, &Ans2_But, &Ans3_But};
    QLabel** labels[] = {&Ans1_Label, &Ans2_Label, &Ans3_Label};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QStringLiteral("<&%1>").arg(i + 1), this);
        button->setObjectName(QStringLiteral("Ans%1_But").arg(i + 1));
        // Keys, not the focus, choose the answer: Enter or Space must never answer for the examinee.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setFixedSize(60, 30);
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Ans%1_Label").arg(i + 1));
        label->setFont(dovrel::boldFont(font()));
        label->setWordWrap(true);
        label->setFixedHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 4);
        answers->addWidget(button, i, 0, Qt::AlignTop);
        answers->addWidget(label, i, 1);
        // Button i answers with i + 1, the same number the keys 1..3 send, so the button path and
        // the key path both end in answer().
        connect(button, &QPushButton::clicked, this, [this, i] { answer(i + 1); });
        *buttons[i] = button;
        *labels[i] = label;
    }

    Back_But = new QPushButton(QStringLiteral("Назад <Esc>"), this);
    Back_But->setObjectName(QStringLiteral("Back_But"));
    dovrel::setHint(Back_But, QStringLiteral("Вернуться к предыдущему утверждению"));
    Back_But->setFocusPolicy(Qt::NoFocus);
    Back_But->setAutoDefault(false);
    // The button starts disabled on the first statement; answer() enables it after moving forward
    // and goBack() disables it again on the first statement.
    Back_But->setEnabled(false);
    connect(Back_But, &QPushButton::clicked, this, &TTest_Form::goBack);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(NumQuest_Label);
    layout->addWidget(Statement_Label);
    layout->addWidget(rule);
    layout->addLayout(answers);
    layout->addSpacing(8);
    layout->addWidget(Back_But, 0, Qt::AlignRight);
    setFixedWidth(720);
    // The height comes from the layout's hint once, since every label in it has a fixed height.
    setFixedHeight(sizeHint().height());

    showCurrent();
}

void TTest_Form::showCurrent()
{
    // With no statements, or at a position past the last one, there is nothing to show and the
    // labels keep their text.
    if (AnswerPos >= QuestionCount)
        return;
    const Question& q = questions_[AnswerPos];
    Statement_Label->setText(q.statement);
    Ans1_Label->setText(q.answers[0]);
    Ans2_Label->setText(q.answers[1]);
    Ans3_Label->setText(q.answers[2]);
    NumQuest_Label->setText(QStringLiteral("Утверждение №%1 из %2").arg(AnswerPos + 1).arg(QuestionCount));
}

void TTest_Form::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
        // Qt's digit key codes are consecutive, so Key_2 minus Key_0 gives the answer 2.
        answer(event->key() - Qt::Key_0);
        return;
    case Qt::Key_Escape:
        // Esc goes back and never closes the questionnaire.
        goBack();
        return;
    // Return and Enter are swallowed here, so they never reach QDialog's handling, which would
    // press a default button.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TTest_Form::answer(int number)
{
    // Finished blocks answers while the notice and the store run, and the position check drops any
    // key that arrives after the last answer.
    if (Finished || AnswerPos >= QuestionCount)
        return;
    // After going back, a new answer overwrites the earlier one, and the positions ahead keep
    // theirs.
    Answers[AnswerPos] = number;
    ++AnswerPos;
    if (AnswerPos < QuestionCount) {
        showCurrent();
        Back_But->setEnabled(true);
        return;
    }
    // The notice comes before storing, so the examinee is told the test has ended even when the
    // store then fails.
    dovrel::Dialogs::notice(this, QStringLiteral("Тестирование закончено"));
    // Finished is set before storing, so goBack() and reject() treat the test as over while the
    // store runs.
    Finished = true;
    if (dovrel::guarded(this, [this] { store(); })) {
        done(Accepted);
        return;
    }
    // Not stored (the error was shown): the examinee stays on the last statement and can answer it again.
    Finished = false;
    --AnswerPos;
    showCurrent();
}

void TTest_Form::goBack()
{
    if (AnswerPos == 0 || Finished)
        return;
    --AnswerPos;
    showCurrent();
    Back_But->setEnabled(AnswerPos > 0);
}

void TTest_Form::store()
{
    // Each answer from 1 to 3 is one digit, so the string has QuestionCount characters: answers 2,
    // 1, 3 give "213".
    QString answerString;
    answerString.reserve(QuestionCount);
    for (int a : Answers)
        answerString += QString::number(a);
    data_.storeAnswers(data_.ExamineeId, answerString, FormIndex);
    data_.markResultStored();
}

void TTest_Form::reject()
{
    // A finished test closes without asking; otherwise the dialog stays open unless the user
    // confirms breaking the test off.
    if (!Finished &&
        !dovrel::Dialogs::ask(this, QStringLiteral("Тестирование еще не завершено. Прервать тестирование?"),
                              QStringLiteral("Подтверждение окончания тестирования"), true))
        return;
    QDialog::reject();
}

void RunTest(TQuindar_Data& data, int form, QWidget* owner)
{
    std::vector<Question> questions = data.questions(form);
    if (questions.empty()) {
        dovrel::Dialogs::error(owner, QStringLiteral("В базе данных теста нет ни одного утверждения. "
                                                     "Тестирование невозможно."));
        return;
    }
    // The dialog runs modally and stores the result itself, so the value exec() returns is not
    // used.
    TTest_Form window(data, form, std::move(questions));
    window.exec();
}

} // namespace quindar
