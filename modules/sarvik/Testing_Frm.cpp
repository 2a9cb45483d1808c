/*
 * Runs the on-screen administration of the inventory, one statement at a time, for the examinee in
 * data_. The item shown is k_, counted from 1. An answer writes '+' or '-' to buffer_[k_] and
 * moves on; Back moves k_ down, and only the answers before k_ count, so an answer stepped back
 * over is overwritten when given again. FormShow, called once the window is up, may reload a
 * stored partial string and set k_ just past it. Every close goes through closeEvent to
 * closeRequested, which joins buffer_[1..k_-1] into the answer string and either scores and stores
 * it or stores it as interrupted.
 */
#include "Testing_Frm.h"

#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Look_Unit.h"
#include "ModuleKit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sarvik {

// data_ is held by reference, so the data object must outlive the form.
TTesting_Form::TTesting_Form(TSarvik_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Testing_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Тестирование"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    NumQuestion_Label = new QLabel(this);
    NumQuestion_Label->setObjectName(QStringLiteral("NumQuestion_Label"));
    QFont bold = NumQuestion_Label->font();
    bold.setBold(true);
    NumQuestion_Label->setFont(bold);

    Statement_Label = new QLabel(this);
    Statement_Label->setObjectName(QStringLiteral("Statement_Label"));
    Statement_Label->setAlignment(Qt::AlignCenter);
    Statement_Label->setWordWrap(true);
    // large starts as a copy of bold, so the statement is bold as well as 14 points.
    QFont large = bold;
    large.setPointSize(14);
    Statement_Label->setFont(large);
    QPalette palette = Statement_Label->palette();
    palette.setColor(QPalette::WindowText, dovrel::look::kNavy);
    Statement_Label->setPalette(palette);
    // A fixed size together with the layout's SetFixedSize keeps the window from changing size
    // between statements of different length.
    Statement_Label->setFixedSize(600, 150);

    // keyPressEvent takes only plain 1 and 2, leaving Alt+1 and Alt+2 to the "&1" and "&2"
    // mnemonics in these captions.
    const auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        dovrel::setHint(b, hint);
        b->setMinimumSize(150, 34);
        // The window takes every key itself: 1, 2 and Esc must not depend on which button has the focus.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    Yes_But = button("Yes_But", QStringLiteral("Верно <&1>"), QStringLiteral("Данное утверждение верно"));
    No_But = button("No_But", QStringLiteral("Неверно <&2>"), QStringLiteral("Данное утверждение неверно"));
    Back_But = button("Back_But", QStringLiteral("Назад <Esc>"), QStringLiteral("Вернуться к предыдущему утверждению"));
    // At item 1 there is nothing to go back to; Yes_ButClick enables the button after the first
    // answer.
    Back_But->setEnabled(false);
    // Both answer buttons go to Yes_ButClick; the tag picks '+' (1) or '-' (2).
    connect(Yes_But, &QPushButton::clicked, this, [this] { Yes_ButClick(1); });
    connect(No_But, &QPushButton::clicked, this, [this] { Yes_ButClick(2); });
    connect(Back_But, &QPushButton::clicked, this, [this] { Back_ButClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Yes_But);
    buttons->addWidget(No_But);
    buttons->addStretch();
    buttons->addWidget(Back_But);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NumQuestion_Label);
    layout->addWidget(Statement_Label);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The buttons take no focus, so the dialog itself needs focus to receive the keys.
    setFocusPolicy(Qt::StrongFocus);

    n_ = data_.itemCount();
    // One slot more than the items, so item i sits at index i and index 0 stays unused; a null
    // QChar marks an item not yet answered.
    buffer_.assign(n_ + 1, QChar());
    // Any sex other than "Ж" gets the masculine wording of the statements.
    feminine_ = data_.ExamineeSex == QStringLiteral("Ж");
    showCurrent();
}

void TTesting_Form::FormShow()
{
    const auto row = data_.findUser(data_.ExamineeId);
    // An interrupted administration can go on after its last answer; a stored string as long as the inventory
    // (the items changed since) or damaged answers have nothing to go on with, and the administration starts afresh.
    if (row && !row->notEnd && row->answerDamage.isEmpty() && row->answer.size() < n_ &&
        dovrel::Dialogs::ask(this,
                             QStringLiteral("В прошлый раз Вы прервали тестирование.\nВы можете продолжить "
                                            "тестирование или начать все с начала. \nПродолжить тестирование?"),
                             QStringLiteral("Подверждение"))) {
        // Stored answers fill buffer_ from index 1; e.g. a stored "+-+" fills indexes 1 to 3 and
        // sets k_ to 4. The size test above keeps k_ no greater than n_, so a statement remains to
        // show.
        for (int i = 0; i < row->answer.size(); ++i)
            buffer_[i + 1] = row->answer[i];
        k_ = static_cast<int>(row->answer.size()) + 1;
    }
    showCurrent();
}

void TTesting_Form::showCurrent()
{
    // An empty inventory has no item to show; items()[k_ - 1] would fall outside it.
    if (n_ == 0) {
        Statement_Label->clear();
        NumQuestion_Label->clear();
        return;
    }
    // k_ counts from 1 and items() from 0.
    const Item& item = data_.items()[k_ - 1];
    Statement_Label->setText(feminine_ ? item.questionF : item.questionM);
    NumQuestion_Label->setText(QStringLiteral("Утверждение №%1 из %2").arg(k_).arg(n_));
}

void TTesting_Form::Yes_ButClick(int tag)
{
    // After the last answer k_ is n_ + 1, so presses while the closing notice is up, or after it,
    // change nothing.
    if (finished_ || k_ > n_)
        return;
    buffer_[k_] = tag == 1 ? QLatin1Char('+') : QLatin1Char('-');
    ++k_;
    Back_But->setEnabled(true);
    // finished_ is set before close() so that closeRequested scores the answers instead of asking
    // whether to interrupt.
    if (k_ > n_) {
        dovrel::Dialogs::notice(this, QStringLiteral("Тестирование закончено"));
        finished_ = true;
        close();
        return;
    }
    showCurrent();
}

void TTesting_Form::Back_ButClick()
{
    if (k_ == 1 || finished_)
        return;
    // The answer at the new k_ stays in buffer_ but no longer counts until it is given again.
    --k_;
    showCurrent();
    if (k_ == 1)
        Back_But->setEnabled(false);
}

void TTesting_Form::keyPressEvent(QKeyEvent* event)
{
    // With Alt held, the digit is left to the buttons' mnemonics.
    if (event->key() == Qt::Key_1 && !(event->modifiers() & Qt::AltModifier))
        Yes_ButClick(1);
    else if (event->key() == Qt::Key_2 && !(event->modifiers() & Qt::AltModifier))
        Yes_ButClick(2);
    else if (event->key() == Qt::Key_Escape)
        Back_ButClick(); // also while the button is disabled: at item 1 it does nothing
    else
        QDialog::keyPressEvent(event);
}

void TTesting_Form::closeEvent(QCloseEvent* event)
{
    bool close = true;
    // closeRequested runs inside guarded; its result decides whether the close event is accepted
    // or ignored.
    dovrel::guarded(this, [&] { close = closeRequested(); });
    if (close)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool TTesting_Form::closeRequested()
{
    QString answers;
    // Answers 1..k_-1 only; e.g. k_ = 4 gives a string of three characters, and k_ = 1 an empty
    // one.
    for (int i = 1; i < k_; ++i)
        answers += buffer_[i];
    // A finished administration closes without asking.
    const bool close =
        finished_ ||
        dovrel::Dialogs::ask(this,
                             QStringLiteral("Вы еще не закончили тестирование. Вы можете продолжить \nтестирование "
                                            "позже с того же утверждения. \nПрервать тестирование?"),
                             QStringLiteral("Подверждение"), true);
    // Stored whatever the reply: a declined close has kept the answers so far all the same.
    if (finished_) {
        try {
            // Scoring may refuse with ScoringError; the result is marked stored only when scoring
            // and storing went through, and a refusal is shown to the user.
            ScoreAndStoreAnswers(data_, data_.ExamineeId, answers);
            data_.markResultStored();
        } catch (const dovrel::ScoringError& refusal) {
            dovrel::Dialogs::box(this, ScoreMessage(refusal.message()));
        }
    } else {
        // An unfinished administration stores the answers given so far, none when k_ is 1, and
        // marks the data interrupted.
        data_.storeAnswers(data_.ExamineeId, answers, false);
        data_.markInterrupted();
    }
    return close;
}

} // namespace sarvik
