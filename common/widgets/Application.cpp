#include "Application.h"

#include "Dialogs.h"
#include "Help_Frm.h"
#include "ProgramFolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QShortcut>

namespace dovrel {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    guarded(activeWindow(), [&] { result = QApplication::notify(receiver, event); });
    return result;
}

void showHelp(QWidget* owner, const QString& fileName, int context)
{
    const QString path = programPath(fileName);
    if (!QFileInfo(path).isFile()) {
        Dialogs::error(owner, QStringLiteral("Не найден файл справки:\n%1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    QWidget* window = owner->window();
    auto* help = window->findChild<THelp_Form*>(QString(), Qt::FindDirectChildrenOnly);
    if (!help)
        help = new THelp_Form(window);
    help->showTopic(path, context);
    if (help->isMinimized())
        help->showNormal();
    showActive(help);
}

void pressOnF1(QAbstractButton* helpButton)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), helpButton->window());
    QObject::connect(key, &QShortcut::activated, helpButton, &QAbstractButton::click);
}

void showActive(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // When the window kept the platform's focus while a sub-window was up, no activation comes back for it, and
    // the widgets would stay inactive (keys go nowhere) until a click: make it the active window here.
    if (QGuiApplication::focusWindow() == window->windowHandle())
        QApplication::setActiveWindow(window);
}

HiddenWhile::HiddenWhile(QWidget* window)
    : window_(window)
{
    window_->hide();
}

HiddenWhile::~HiddenWhile()
{
    showActive(window_);
}

} // namespace dovrel
