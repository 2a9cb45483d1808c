/*
 * Runs the module's main window. The constructor draws the fanned colour cards, builds and wires
 * the buttons, then asks RefreshData whether results can be opened. runModal spins its own event
 * loop, which closeEvent ends, so the window survives being hidden for a sub-window. Each button
 * runs its window through whileHidden, and an accepted entry is recorded with markResultStored
 * before the results button is refreshed.
 */
#include "Main_Frm.h"

#include "Application.h"
#include "Blank_Frm.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "ModuleKit.h"
#include "Result_Frm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace dovrel::colvane {

namespace {

// The picture of the window: the eight colour cards of the test fanned out in their numbered order, each with its
// number in the corner that stays in sight.
QPixmap colourCards()
{
    static constexpr QRgb colours[8] = {
        0x8c8c8c, // 0 grey
        0x1f2f86, // 1 dark blue
        0x16735f, // 2 blue-green
        0xe0452b, // 3 orange-red
        0xf3d21f, // 4 yellow
        0x7a3e8e, // 5 violet
        0x7b4a25, // 6 brown
        0x141414, // 7 black
    };
    // The cards sit on an arc around a pivot below the picture: the pivot is at y = 8 + 118 + 39 =
    // 165, and moving up by the radius puts an upright card's top at 8. The angles run -35 + i*10,
    // so from -35 to 35 degrees across the eight cards.
    constexpr double radius = 118;
    const QSizeF card(50, 78);
    QPixmap picture(240, 132);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(120, 8 + radius + card.height() / 2);
        p.rotate(-35 + i * 10);
        p.translate(0, -radius);
        const QRectF outer(-card.width() / 2, -card.height() / 2, card.width(), card.height());
        QPainterPath edge;
        edge.addRoundedRect(outer, 6, 6);
        // The shadow is drawn first, offset by 2 pixels, then the white card, then the coloured
        // face inset by 4 so a white border remains.
        p.fillPath(edge.translated(2, 2), QColor(0, 0, 0, 50));
        p.fillPath(edge, Qt::white);
        QPainterPath face;
        face.addRoundedRect(outer.adjusted(4, 4, -4, -4), 4, 4);
        p.fillPath(face, QColor(colours[i]));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.drawPath(edge);
        p.setPen(i == 4 ? QColor(40, 40, 40) : Qt::white);
        // Cards are painted from i = 0 on, and each next card is drawn over the previous one
        // toward its right, which leaves the number in the top-left corner visible.
        p.drawText(QRectF(outer.left() + 6, outer.top() + 5, 16, 16), Qt::AlignCenter, QString::number(i));
        p.restore();
    }
    return picture;
}

} // namespace

TMainColvane_Form::TMainColvane_Form(TColvane_Data& data)
    : QWidget(nullptr, Qt::Window)
    , data_(data)
{
    setObjectName(QStringLiteral("MainColvane_Form"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(colourCards());

    auto* title = new QLabel(QStringLiteral("Тест М.Люшера"), this);
    title->setObjectName(QStringLiteral("Title_Label"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(15);
    title->setFont(titleFont);
    QPalette navy = title->palette();
    navy.setColor(QPalette::WindowText, look::kNavy);
    title->setPalette(navy);
    auto* version = new QLabel(QStringLiteral("Версия 1.00"), this);
    version->setObjectName(QStringLiteral("Version_Label"));

    const auto button = [this](const char* name, const QString& caption, const char* hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        setHint(b, QString::fromUtf8(hint));
        b->setStatusTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        return b;
    };
    InputBlank_But = button("InputBlank_But", QStringLiteral("Ввод цветовых выборов..."), "Ввод цветовых выборов");
    InputBlank_But->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    Result_But = button("Result_But", QStringLiteral("&Результаты..."), "Просмотр результатов");
    Result_But->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // The button stays disabled until RefreshData finds a stored first row; the constructor calls
    // RefreshData last, once this button exists.
    Result_But->setEnabled(false);
    Exit_Button = button("Exit_Button", QStringLiteral("&Закрыть"), "Закрыть текущее окно");
    Exit_Button->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Help_But = new QToolButton(this);
    Help_But->setObjectName(QStringLiteral("Help_But"));
    Help_But->setAutoRaise(true);
    Help_But->setIcon(dovrel::helpIcon());
    Help_But->setIconSize(QSize(24, 24));
    setHint(Help_But, QStringLiteral("Помощь"));
    Help_But->setStatusTip(QStringLiteral("Помощь"));

    connect(InputBlank_But, &QPushButton::clicked, this, [this] { InputBlank_ButClick(); });
    connect(Result_But, &QPushButton::clicked, this, [this] { Result_ButClick(); });
    // Closing goes through closeEvent, which ends runModal's loop.
    connect(Exit_Button, &QPushButton::clicked, this, &QWidget::close);
    connect(Help_But, &QToolButton::clicked, this, [this] { Help_ButClick(); });
    pressOnF1(Help_But);

    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(version);
    right->addSpacing(12);
    right->addWidget(InputBlank_But);
    right->addWidget(Result_But);
    right->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Help_But);
    bottom->addStretch();
    bottom->addWidget(Exit_Button);
    right->addLayout(bottom);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addSpacing(8);
    layout->addLayout(right);
    setUpModuleWindow(*this, QStringLiteral("Тест М.Люшера"));

    RefreshData();
}

TMainColvane_Form::~TMainColvane_Form() = default;

void TMainColvane_Form::runModal()
{
    setWindowModality(Qt::ApplicationModal);
    adjustSize();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    show();
    QEventLoop loop;
    // loop_ lets closeEvent end this loop; the guard clears it however exec returns, so a later
    // close never touches the finished loop.
    loop_ = &loop;
    const auto forget = qScopeGuard([this] { loop_ = nullptr; });
    loop.exec(QEventLoop::DialogExec);
    // The window is hidden once the loop ends, whether by the close box, Escape or the Закрыть
    // button.
    hide();
}

void TMainColvane_Form::closeEvent(QCloseEvent* event)
{
    // With no loop running, as before runModal, the close event only goes to the base class.
    if (loop_)
        loop_->quit();
    QWidget::closeEvent(event);
}

void TMainColvane_Form::keyPressEvent(QKeyEvent* event)
{
    // "Закрыть" is the window's cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainColvane_Form::RefreshData()
{
    // With no stored row the button keeps its state.
    if (const auto stored = data_.findUser(data_.ExamineeId))
        Result_But->setEnabled(!stored->first.isEmpty());
}

template <class F>
void TMainColvane_Form::whileHidden(F&& command)
{
    // An error is reported once this window is back on screen, over it.
    guarded(this, [&] {
        const HiddenWhile hidden(this);
        command();
    });
}

void TMainColvane_Form::InputBlank_ButClick()
{
    whileHidden([this] {
        {
            TBlank_Form blank(data_);
            if (execShown(blank, [&] { blank.FormShow(); }) == QDialog::Accepted)
                data_.markResultStored();
        }
        // Re-reading the stored row enables Результаты after a first entry.
        RefreshData();
    });
}

void TMainColvane_Form::Result_ButClick()
{
    whileHidden([this] {
        TResult_Form result(data_);
        execShown(result, [&] { result.FormShow(); });
    });
}

void TMainColvane_Form::Help_ButClick()
{
    showHelp(this, QStringLiteral("Colvane.html"), 1);
}

} // namespace dovrel::colvane
