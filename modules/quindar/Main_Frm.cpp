#include "Main_Frm.h"

#include "Balls_Frm.h"
#include "Blank_Frm.h"
#include "Data_Frm.h"
#include "Instr_Frm.h"
#include "ModuleKit.h"
#include "Result_Frm.h"
#include "SelectType_Frm.h"
#include "Test_Frm.h"
#include "Ui_Unit.h"

#include "Application.h"
#include "Dialogs.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quindar {

TMainQuindar_Form::TMainQuindar_Form(TQuindar_Data& data)
    : data_(data)
{
    setObjectName(QStringLiteral("MainQuindar_Form"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("Опросник Кеттелла (16 PF)"));
    setWindowModality(Qt::ApplicationModal);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Main_Panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("Logo_Image"));
    logo->setPixmap(quindarLogo(96));
    logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Факторный личностный опросник\nР. Кеттелла (16 PF)"), panel);
    title->setObjectName(QStringLiteral("Title_Label"));
    title->setFont(dovrel::boldFont(title->font(), 2));
    title->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(QStringLiteral("Версия 1.00"), panel);
    version->setObjectName(QStringLiteral("Version_Label"));
    version->setAlignment(Qt::AlignCenter);

    Test_But = boldButton(QStringLiteral("&Тестирование..."), QStringLiteral("Test_But"), panel);
    Blank_But = boldButton(QStringLiteral("&Ввод данных с бланка..."), QStringLiteral("Blank_But"), panel);
    Balls_But = boldButton(QStringLiteral("Ввод &сырых баллов..."), QStringLiteral("Balls_But"), panel);
    Result_But = boldButton(QStringLiteral("&Результаты..."), QStringLiteral("Result_But"), panel);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* b : {Test_But, Blank_But, Balls_But, Result_But}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        buttons->addWidget(b);
    }
    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(version);
    right->addSpacing(10);
    right->addLayout(buttons);
    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(14, 14, 14, 14);
    inside->setSpacing(16);
    inside->addWidget(logo, 0, Qt::AlignTop);
    inside->addLayout(right, 1);

    Exit_Button = new QPushButton(QStringLiteral("&Закрыть"), this);
    Exit_Button->setObjectName(QStringLiteral("Exit_Button"));
    dovrel::setHint(Exit_Button, QStringLiteral("Закрыть текущее окно"));
    Exit_Button->setAutoDefault(false);
    Help_But = new QPushButton(this);
    Help_But->setObjectName(QStringLiteral("Help_But"));
    dovrel::setHint(Help_But, QStringLiteral("Помощь"));
    Help_But->setFlat(true);
    Help_But->setIcon(dovrel::helpIcon());
    Help_But->setIconSize(QSize(22, 22));
    Help_But->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Help_But);
    bottom->addStretch();
    bottom->addWidget(Exit_Button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Test_But, &QPushButton::clicked, this, &TMainQuindar_Form::Test_ButClick);
    connect(Blank_But, &QPushButton::clicked, this, &TMainQuindar_Form::Blank_ButClick);
    connect(Balls_But, &QPushButton::clicked, this, &TMainQuindar_Form::Balls_ButClick);
    connect(Result_But, &QPushButton::clicked, this, &TMainQuindar_Form::Result_ButClick);
    connect(Help_But, &QPushButton::clicked, this, &TMainQuindar_Form::Help_ButClick);
    dovrel::pressOnF1(Help_But);
    connect(Exit_Button, &QPushButton::clicked, this, &QWidget::close);

    RefreshData();
}

void TMainQuindar_Form::exec()
{
    QEventLoop loop;
    loop_ = &loop;
    // Centred on the screen, as a dialog without an owner would be.
    adjustSize();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    show();
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
}

void TMainQuindar_Form::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (loop_)
        loop_->quit();
}

void TMainQuindar_Form::keyPressEvent(QKeyEvent* event)
{
    // Esc presses "Закрыть".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        Exit_Button->click();
    else
        QWidget::keyPressEvent(event);
}

void TMainQuindar_Form::RefreshData()
{
    const auto row = data_.findUser(data_.ExamineeId);
    Result_But->setEnabled(row && (!row->blankData.isEmpty() || !row->ballsData.isEmpty()));
}

void TMainQuindar_Form::runHidden(const std::function<void()>& command, bool refresh)
{
    // An error is reported once this window is back on screen, over it.
    dovrel::guarded(this, [&] {
        const dovrel::HiddenWhile hidden(this);
        command();
    });
    if (refresh)
        dovrel::guarded(this, [this] { RefreshData(); });
}

void TMainQuindar_Form::Test_ButClick()
{
    bool go = true;
    const bool asked = dovrel::guarded(this, [&] {
        const auto row = data_.findUser(data_.ExamineeId);
        // Raw scores alone are not lost by a new test; stored answers are.
        if (row && !row->blankData.isEmpty())
            go = dovrel::Dialogs::ask(this,
                                      QStringLiteral("Данные тестирования уже получены. Повторное тестирование "
                                                     "приведет к потере уже имеющихся данных. Продолжать?"),
                                      QStringLiteral("Подтверждение тестирования"), true);
    });
    if (!asked || !go)
        return;
    runHidden(
        [this] {
            RunInstruction();
            const int form = SelectTestForm(0);
            if (form >= 0)
                RunTest(data_, form, this);
        },
        true);
}

void TMainQuindar_Form::Blank_ButClick()
{
    runHidden([this] { RunSheetEntry(data_); }, true);
}

void TMainQuindar_Form::Balls_ButClick()
{
    runHidden([this] { RunRawScoreEntry(data_); }, true);
}

void TMainQuindar_Form::Result_ButClick()
{
    runHidden([this] { RunResults(data_, this); }, false);
}

void TMainQuindar_Form::Help_ButClick()
{
    dovrel::showHelp(this, QStringLiteral("Quindar.html"), 1);
}

} // namespace quindar
