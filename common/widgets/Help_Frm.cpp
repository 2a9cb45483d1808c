/*
 * Builds a help window of its own: a tool row and a text browser that never follows links itself,
 * so every click goes through followLink. showTopic loads a local file at a numbered anchor and
 * records that address as the contents page. Back and Forward follow the browser's history
 * signals, the title follows the document's title, and a plain Esc closes the window. The
 * constructor places it over its owner's window, kept inside the screen.
 */
#include "Help_Frm.h"

#include "Dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dovrel {

namespace {
// The starting size in pixels; placement is worked out from it.
constexpr int kWidth = 760;
constexpr int kHeight = 600;
} // namespace

THelp_Form::THelp_Form(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Help_Form"));
    setWindowTitle(QStringLiteral("Справка"));

    // Makes a flat tool button with text beside an icon from the current style, a child of this
    // window.
    const auto button = [this](const char* name, const QString& caption, QStyle::StandardPixmap icon,
                               const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    Back_Button = button("Back_Button", QStringLiteral("Назад"), QStyle::SP_ArrowBack,
                         QStringLiteral("К предыдущему разделу (Alt+Влево)"));
    Forward_Button = button("Forward_Button", QStringLiteral("Вперёд"), QStyle::SP_ArrowForward,
                            QStringLiteral("К следующему разделу (Alt+Вправо)"));
    Contents_Button = button("Contents_Button", QStringLiteral("Содержание"), QStyle::SP_DirHomeIcon,
                             QStringLiteral("К началу справки"));
    Back_Button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    Forward_Button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    // The browser has no history yet; backwardAvailable and forwardAvailable enable them later.
    Back_Button->setEnabled(false);
    Forward_Button->setEnabled(false);

    Help_Browser = new QTextBrowser(this);
    Help_Browser->setObjectName(QStringLiteral("Help_Browser"));
    // Links are followed here: the file's own in the window, any other address on the desktop.
    Help_Browser->setOpenLinks(false);

    connect(Back_Button, &QToolButton::clicked, Help_Browser, &QTextBrowser::backward);
    connect(Forward_Button, &QToolButton::clicked, Help_Browser, &QTextBrowser::forward);
    connect(Contents_Button, &QToolButton::clicked, this, [this] { Help_Browser->setSource(contents_); });
    connect(Help_Browser, &QTextBrowser::backwardAvailable, Back_Button, &QWidget::setEnabled);
    connect(Help_Browser, &QTextBrowser::forwardAvailable, Forward_Button, &QWidget::setEnabled);
    connect(Help_Browser, &QTextBrowser::anchorClicked, this, &THelp_Form::followLink);
    // An empty document title falls back to "Справка".
    connect(Help_Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Help_Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : title);
    });

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 0);
    tools->addWidget(Back_Button);
    tools->addWidget(Forward_Button);
    tools->addSpacing(8);
    tools->addWidget(Contents_Button);
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(tools);
    layout->addWidget(Help_Browser);

    // Over the window it was opened from, else in the middle of the screen.
    resize(kWidth, kHeight);
    // The owner's frame is used only while it is on screen; a hidden owner, as under HiddenWhile,
    // gives the screen's centre instead.
    const QWidget* over = owner ? owner->window() : nullptr;
    const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QPoint centre = over && over->isVisible() ? over->frameGeometry().center()
                                                    : (screen ? screen->availableGeometry().center() : QPoint());
    QRect frame(QPoint(), size());
    frame.moveCenter(centre);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Keeps the frame inside the available area. The max keeps the upper bound at least the
        // lower for std::clamp: with an area 1280 wide from x=0 and a 760-wide frame, left is held
        // in 0..519; a frame wider than the area is pinned to the area's left edge.
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

void THelp_Form::showTopic(const QString& path, int context)
{
    // Context 12 gives the path's file URL with the fragment "12".
    QUrl topic = QUrl::fromLocalFile(path);
    topic.setFragment(QString::number(context));
    // Each call replaces the contents, so Содержание goes to the latest topic.
    contents_ = topic;
    Help_Browser->setSource(topic);
}

QUrl THelp_Form::source() const
{
    return Help_Browser->source();
}

void THelp_Form::followLink(const QUrl& link)
{
    // Resolved against the page shown, so a relative link such as "#5" stays in the help file;
    // anything not local (web or mailto) goes to openAddress, with this window as the parent of
    // any notice.
    const QUrl target = Help_Browser->source().resolved(link);
    if (target.isLocalFile())
        Help_Browser->setSource(target);
    else
        Dialogs::openAddress(this, target);
}

void THelp_Form::keyPressEvent(QKeyEvent* event)
{
    // Only Esc without modifiers closes; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace dovrel
