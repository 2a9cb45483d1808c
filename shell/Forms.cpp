/*
 * Shared helpers for shell dialogs and icons: registers the resources of the static shell_ui
 * library once, then builds icons from the sizes found there. fixDialogSize fixes a dialog to at
 * least its design size, grown to what its contents need, and centres it over a visible parent or
 * the primary screen. Icon lookups prefer the desktop theme and fall back to these resource
 * pictures.
 */
#include "Forms.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

// The resources live in the static library shell_ui; the linker keeps them only when referenced.
static void initShellResources()
{
    // Q_INIT_RESOURCE must be used outside any namespace, hence this global helper.
    Q_INIT_RESOURCE(shell);
}

namespace dovrel {

namespace {
void ensureResources()
{
    // A function-local static runs the registration once, at the first icon request.
    static const bool done = (initShellResources(), true);
    Q_UNUSED(done);
}

QIcon ownIcon(const QString& name, std::initializer_list<int> sizes)
{
    ensureResources();
    QIcon icon;
    for (int size : sizes) {
        const QString path = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        // Only the sizes present in the resources are added; with none, the icon is empty and
        // themeIcon gets no fallback picture.
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}
} // namespace

void fixDialogSize(QDialog* dialog, QSize designSize)
{
    // Polishing first applies the style and font, so the size hints below match what will be
    // shown.
    dialog->ensurePolished();
    const QSize size = designSize.expandedTo(dialog->sizeHint()).expandedTo(dialog->minimumSizeHint());
    dialog->setFixedSize(size);
    QRect area;
    // A hidden parent has no useful place, so then the dialog is centred on the primary screen.
    if (const QWidget* parent = dialog->parentWidget(); parent && parent->isVisible())
        area = parent->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        dialog->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void makePasswordEdit(QLineEdit* edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

QIcon themeIcon(const QString& themeName, const QString& ownName)
{
    return QIcon::fromTheme(themeName, ownIcon(ownName, {24, 48}));
}

QIcon applicationIcon()
{
    return ownIcon(QStringLiteral("dovrel"), {16, 32, 48, 256});
}

} // namespace dovrel
