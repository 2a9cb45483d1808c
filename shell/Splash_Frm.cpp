/*
 * Startup splash window with a progress bar of kSteps steps, drawn over a painted background.
 * `showPainted` centres the window and forces it onto the screen before the long work starts. Each
 * `step` then advances the bar by one and redraws it at once. Both pump pending events while
 * skipping user input, so the window repaints while the caller keeps the thread busy. `position`
 * reports how many steps have been taken.
 */
#include "Splash_Frm.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TSplash_Form::TSplash_Form(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Splash_Form"));
    setFixedSize(420, 240);
    setCursor(Qt::WaitCursor);

    Progress_Bar = new QProgressBar(this);
    Progress_Bar->setObjectName(QStringLiteral("Progress_Bar"));
    Progress_Bar->setRange(0, kSteps);
    Progress_Bar->setValue(0);
    Progress_Bar->setTextVisible(false);
    Progress_Bar->setFixedHeight(14);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 20);
    layout->addStretch();
    layout->addWidget(Progress_Bar);
}

void TSplash_Form::showPainted()
{
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // `repaint` paints at once, where `update` would only schedule a paint for a loop that is not
    // yet running.
    repaint();
    // Let the window system map and draw the window before the long steps begin.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplash_Form::step()
{
    // Extra calls past kSteps leave the bar full instead of overflowing its range.
    Progress_Bar->setValue(qMin(Progress_Bar->value() + 1, kSteps));
    Progress_Bar->repaint();
    // User input is excluded, so keyboard and mouse events wait until loading returns to the event
    // loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TSplash_Form::position() const
{
    return Progress_Bar->value();
}

void TSplash_Form::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1f, 0x3a, 0x6e));
    sky.setColorAt(1, QColor(0x4f, 0x7c, 0xb8));
    p.fillRect(rect(), sky);

    // The program's mark: the same rings as the application icon.
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(Qt::NoBrush);
    // The two rings have radius 34 and centres 22 px apart, so they overlap.
    p.drawEllipse(QPointF(70, 80), 34, 34);
    p.setPen(QPen(QColor(0xf2, 0xb7, 0x3f), 3));
    p.drawEllipse(QPointF(92, 80), 34, 34);

    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    // The text starts at x = 140, right of the rings, which reach about x = 126.
    p.drawText(QRect(140, 44, width() - 150, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Veltara Shell"));
    QFont line = font();
    line.setPointSize(11);
    p.setFont(line);
    p.drawText(QRect(140, 86, width() - 150, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Менеджер программ Veltara"));
    p.drawText(QRect(24, 150, width() - 48, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Загрузка программы..."));

    p.setPen(QColor(255, 255, 255, 120));
    // The rectangle is shrunk by one pixel so the 1-px border stays inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
