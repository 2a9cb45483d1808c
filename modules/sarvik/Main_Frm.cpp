/*
 * Builds the module's main window and runs it. The window shows a heading with the picture and
 * three titles, a column of five buttons and a help button. Each activity button calls its handler
 * through dovrel::guarded. Each handler uses runHidden to hide this window while its sub-window
 * runs and then calls RefreshData. Every sub-window gets the same TSarvik_Data reference, so what
 * a sub-window stores is what RefreshData reads after it closes. ShowModal keeps its own event
 * loop running until the dialog finishes, not merely until it is hidden.
 */
#include "Main_Frm.h"

#include "Application.h"
#include "Blank_Frm.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Instr_Frm.h"
#include "Look_Unit.h"
#include "ModuleKit.h"
#include "Result_Frm.h"
#include "Scale_Frm.h"
#include "Testing_Frm.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace sarvik {

namespace {
// Only the point size and the weight are set; every other font property stays as the label
// inherits it from its parent.
QLabel* titleLabel(const QString& text, int pointSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}
} // namespace

TMainSarvik_Form::TMainSarvik_Form(TSarvik_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("MainSarvik_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Личностный опросник Sarvik"));

    auto* picture = new QLabel(this);
    picture->setPixmap(inventoryPicture(64));
    auto* titles = new QVBoxLayout;
    titles->addWidget(titleLabel(QStringLiteral("Личностный опросник"), 11, true, this));
    titles->addWidget(titleLabel(QStringLiteral("Sarvik"), 16, true, this));
    titles->addWidget(titleLabel(QStringLiteral("Версия 1.00"), 9, false, this));
    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addSpacing(8);
    head->addLayout(titles);
    head->addStretch();

    // Each activity button gets an object name, a hint and a 28-pixel minimum height, so the
    // column of buttons keeps one height floor.
    const auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        dovrel::setHint(b, hint);
        b->setMinimumHeight(28);
        return b;
    };
    Testing_But = button("Testing_But", QStringLiteral("&Тестирование..."), QStringLiteral("Начать тестирование"));
    InputBlank_But =
        button("InputBlank_But", QStringLiteral("Ввод ответов с &бланка..."), QStringLiteral("Ввод данных с бланка"));
    InputScale_But =
        button("InputScale_But", QStringLiteral("Ввод &сырых баллов..."), QStringLiteral("Ввод данных по шкалам"));
    Result_But = button("Result_But", QStringLiteral("&Результаты..."), QStringLiteral("Просмотр результатов"));
    Exit_Button = button("Exit_Button", QStringLiteral("&Закрыть"), QStringLiteral("Закрыть текущее окно"));
    Testing_But->setDefault(true);
    // Starts disabled; RefreshData at the end of the constructor decides from the stored row
    // whether it may be enabled.
    Result_But->setEnabled(false);

    Help_But = new QToolButton(this);
    Help_But->setObjectName(QStringLiteral("Help_But"));
    Help_But->setAutoRaise(true);
    Help_But->setIcon(dovrel::helpIcon());
    Help_But->setIconSize(QSize(24, 24));
    dovrel::setHint(Help_But, QStringLiteral("Помощь"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Testing_But, InputBlank_But, InputScale_But, Result_But, Exit_Button})
        buttons->addWidget(b);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(Help_But);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->addLayout(foot);
    // With SetFixedSize the window takes exactly its layout's size hint, so it follows the content
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(300);

    connect(Testing_But, &QPushButton::clicked, this, [this] { dovrel::guarded(this, [&] { Testing_ButClick(); }); });
    connect(InputBlank_But, &QPushButton::clicked, this,
            [this] { dovrel::guarded(this, [&] { InputBlank_ButClick(); }); });
    connect(InputScale_But, &QPushButton::clicked, this,
            [this] { dovrel::guarded(this, [&] { InputScale_ButClick(); }); });
    connect(Result_But, &QPushButton::clicked, this, [this] { dovrel::guarded(this, [&] { Result_ButClick(); }); });
    // Closing is a reject, which emits QDialog::finished and so ends the loop in ShowModal.
    connect(Exit_Button, &QPushButton::clicked, this, &QDialog::reject);
    connect(Help_But, &QToolButton::clicked, this,
            [this] { dovrel::showHelp(this, QStringLiteral("Sarvik.html"), 1); });
    dovrel::pressOnF1(Help_But);

    // Sets the results button from the examinee's stored row before the window first appears.
    RefreshData();
}

// A QDialog::exec loop would end when the window is hidden for a sub-window. This loop quits only
// on finished, which fires on accept, reject or closing the window.
void TMainSarvik_Form::ShowModal()
{
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec();
}

void TMainSarvik_Form::RefreshData()
{
    // The button is disabled first, so if the lookup below throws, the button stays disabled
    // rather than keeping its old state.
    Result_But->setEnabled(false);
    const auto row = data_.findUser(data_.ExamineeId);
    // Enabled only when a row exists and its notEnd flag is set; a missing row leaves the button
    // disabled.
    Result_But->setEnabled(row && row->notEnd);
}

template <class F>
void TMainSarvik_Form::runHidden(F&& subWindow)
{
    // The guard is declared before the HiddenWhile object, so on leaving the scope the hiding
    // object is destroyed first and the refresh runs after it. This holds whether subWindow
    // returns or throws.
    const auto refresh = qScopeGuard([this] { dovrel::guarded(this, [this] { RefreshData(); }); });
    const dovrel::HiddenWhile hidden(this);
    subWindow();
}

void TMainSarvik_Form::Testing_ButClick()
{
    // Re-testing an examinee already marked 'Y' needs a confirmation; declining returns before
    // anything is hidden or opened.
    if (data_.ExamineeTested == QLatin1Char('Y') &&
        !dovrel::Dialogs::ask(this,
                              QStringLiteral("Данные тестирования уже получены. \nПовторное тестирование приведет к "
                                             "потере имеющихся данных. \nПродолжать?"),
                              QStringLiteral("Подверждение"), true))
        return;
    runHidden([this] {
        {
            // The instruction lives in its own block, so it is destroyed before the testing window
            // is created.
            TInstr_Form instruction;
            instruction.exec();
        }
        TTesting_Form testing(data_);
        dovrel::execShown(testing, [&] { testing.FormShow(); });
    });
}

void TMainSarvik_Form::InputBlank_ButClick()
{
    runHidden([this] {
        TBlank_Form sheet(data_);
        sheet.exec();
    });
}

void TMainSarvik_Form::InputScale_ButClick()
{
    runHidden([this] {
        TScale_Form scores(data_);
        scores.exec();
    });
}

void TMainSarvik_Form::Result_ButClick()
{
    runHidden([this] {
        TResult_Form results(data_);
        dovrel::execShown(results, [&] { results.FormShow(); });
    });
}

} // namespace sarvik
