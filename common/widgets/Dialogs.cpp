#include "Dialogs.h"
#include "ModuleKit.h" // ownCopy: tests read the recorded boxes after the library is unloaded

#include "Database.h"
#include "ManParams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace dovrel {

namespace {
constexpr const char* kProperty = DialogsProperty;
// xdg-open that fails within this time found nothing to open the address with; a failure later comes from the
// program it started, which has ended since.
constexpr qint64 kOpenerVerdictMs = 10000;
// Room beside a window's title for the title bar's icon and buttons.
constexpr int kTitleBarRoom = 160;

QMessageBox::Icon toIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toButton(BoxAnswer a)
{
    switch (a) {
    case BoxAnswer::Ok:
        return QMessageBox::Ok;
    case BoxAnswer::Cancel:
        return QMessageBox::Cancel;
    case BoxAnswer::Yes:
        return QMessageBox::Yes;
    case BoxAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}
} // namespace

Dialogs& Dialogs::current()
{
    if (auto* app = QCoreApplication::instance()) {
        if (auto* installed = reinterpret_cast<Dialogs*>(app->property(kProperty).value<quintptr>()))
            return *installed;
    }
    static RealDialogs real;
    return real;
}

void Dialogs::install(Dialogs* service)
{
    if (auto* app = QCoreApplication::instance())
        app->setProperty(kProperty, service ? QVariant::fromValue(reinterpret_cast<quintptr>(service)) : QVariant());
}

BoxAnswer Dialogs::box(QWidget* parent, const Box& box)
{
    return current().show(parent, box);
}

void Dialogs::error(QWidget* parent, const QString& text, const QString& title)
{
    box(parent, {title, text, BoxIcon::Error, BoxButtons::Ok, BoxAnswer::Ok});
}

void Dialogs::refusal(QWidget* parent, const QString& text, const QString& title)
{
    box(parent, {title, text, BoxIcon::Warning, BoxButtons::Ok, BoxAnswer::Ok});
}

void Dialogs::notice(QWidget* parent, const QString& text, const QString& title)
{
    box(parent, {title, text, BoxIcon::Information, BoxButtons::Ok, BoxAnswer::Ok});
}

bool Dialogs::ask(QWidget* parent, const QString& text, const QString& title, bool noIsDefault)
{
    return box(parent, {title, text, BoxIcon::Question, BoxButtons::YesNo,
                        noIsDefault ? BoxAnswer::No : BoxAnswer::Yes}) == BoxAnswer::Yes;
}

bool Dialogs::confirmDeletion(QWidget* parent, const QString& text)
{
    return ask(parent, text, QStringLiteral("Подтверждение удаления"), true);
}

void Dialogs::unforeseenError(QWidget* parent, const QString& text)
{
    Box b{QStringLiteral("Ошибка"), text, BoxIcon::Error, BoxButtons::Ok, BoxAnswer::Ok};
    b.unforeseen = true;
    box(parent, b);
}

std::optional<QString> Dialogs::askText(QWidget* parent, const QString& title, const QString& label,
                                        const QString& initial)
{
    return current().input(parent, {title, label, initial});
}

void Dialogs::openAddress(QWidget* parent, const QUrl& address)
{
    // The asking lasts as long as the window the command came from: the outermost one (the About box's owner, or a
    // module's main window, which ends with the module's call).
    QWidget* owner = parent;
    while (owner && owner->parentWidget())
        owner = owner->parentWidget();
    const QPointer<QWidget> over(parent);
    const QPointer<QWidget> ownerWindow(owner);
    current().openOnDesktop(address, owner, [over, ownerWindow, address] {
        const bool mail = address.scheme() == QLatin1String("mailto");
        const QString text = mail ? QStringLiteral("Не удалось создать письмо: на компьютере не нашлось почтовой "
                                                   "программы.\n\nАдрес электронной почты:\n%1\n\nЕго можно "
                                                   "выделить и скопировать.")
                                        .arg(address.path())
                                  : QStringLiteral("Не удалось открыть сайт: на компьютере не нашлось браузера."
                                                   "\n\nАдрес сайта:\n%1\n\nЕго можно выделить и скопировать.")
                                        .arg(address.toDisplayString());
        Box b{QStringLiteral("Информация"), text, BoxIcon::Information, BoxButtons::Ok, BoxAnswer::Ok};
        b.selectable = true;
        box(over ? over.data() : ownerWindow.data(), b);
    });
}

void reportUnforeseen(QWidget* parent, const std::exception* error)
{
    QString text = QStringLiteral("Непредвиденная ошибка.");
    // The engine words a lock in English; wherever it comes from, the user reads the same Russian text.
    if (error)
        text = isLockError(*error) ? DbLocked().message() : QString::fromUtf8(error->what());
    Dialogs::unforeseenError(parent, text);
}

QWidget* callerWindow()
{
    return QApplication::activeWindow();
}

int execShown(QDialog& dialog, const std::function<void()>& opening)
{
    // Shown as exec() would show it, modal; exec() then only runs the loop.
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setResult(0);
    dialog.show();
    guarded(&dialog, opening);
    return dialog.isVisible() ? dialog.exec() : dialog.result();
}

BoxAnswer RealDialogs::show(QWidget* parent, const Box& box)
{
    QMessageBox mb(toIcon(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
    switch (box.buttons) {
    case BoxButtons::Ok:
        mb.setStandardButtons(QMessageBox::Ok);
        break;
    case BoxButtons::OkCancel:
        mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case BoxButtons::YesNo:
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case BoxButtons::YesNoCancel:
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    mb.setDefaultButton(toButton(box.defaultAnswer));
    if (box.selectable)
        mb.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    switch (mb.exec()) {
    case QMessageBox::Yes:
        return BoxAnswer::Yes;
    case QMessageBox::No:
        return BoxAnswer::No;
    case QMessageBox::Cancel:
        return BoxAnswer::Cancel;
    case QMessageBox::Ok:
        return BoxAnswer::Ok;
    default:
        break;
    }
    // The close box: the answer of Escape.
    return box.buttons == BoxButtons::YesNo ? BoxAnswer::No
                                            : (box.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel);
}

std::optional<QString> RealDialogs::input(QWidget* parent, const InputBox& box)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Input_Dialog"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(box.title);
    dialog.setLabelText(box.label);
    dialog.setTextValue(box.initial);
    // Qt sizes the box by its label and field alone, and the title bar then cuts the title short: the field is
    // widened until the box holds the whole title beside the title bar's buttons.
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.title) + kTitleBarRoom;
    dialog.adjustSize(); // lays the box out
    auto* field = dialog.findChild<QLineEdit*>();
    if (field && dialog.layout()) {
        const QMargins margins = dialog.layout()->contentsMargins();
        field->setMinimumWidth(needed - margins.left() - margins.right());
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void RealDialogs::openOnDesktop(const QUrl& address, QObject* owner, const std::function<void()>& notOpened)
{
    // Qt hands the address to xdg-open and counts it as opened once xdg-open has started, also when xdg-open then
    // finds no program for it. So xdg-open runs here and its exit is the verdict, awaited without blocking: it
    // fails at once when nothing can open the address, and without a desktop opener of its own it stays until
    // the program it started ends. Killed with its owner, it has no verdict to give.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(address))
            notOpened();
        return;
    }
    auto* process = new QProcess(owner ? owner : QCoreApplication::instance());
    QElapsedTimer started;
    started.start();
    QObject::connect(process, &QProcess::errorOccurred, process, [process, notOpened](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        notOpened();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, notOpened, started](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code != 0 && started.elapsed() < kOpenerVerdictMs)
                             notOpened();
                         process->deleteLater();
                     });
    process->start(xdgOpen, {address.toString(QUrl::FullyEncoded)});
}

ScriptedDialogs::ScriptedDialogs()
    : previous_(&Dialogs::current())
{
    Dialogs::install(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::install(dynamic_cast<RealDialogs*>(previous_) ? nullptr : previous_);
}

namespace {
ScriptedDialogs::Owner ownerOf(QWidget* parent)
{
    QWidget* window = parent ? parent->window() : nullptr;
    return {window, window && window->isVisible(), window ? ownCopy(window->objectName()) : QString()};
}
} // namespace

BoxAnswer ScriptedDialogs::show(QWidget* parent, const Box& box)
{
    Box kept = box;
    kept.title = ownCopy(box.title);
    kept.text = ownCopy(box.text);
    shown.push_back(kept);
    owners.push_back(ownerOf(parent));
    if (answers.empty())
        return box.defaultAnswer;
    const BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::input(QWidget* parent, const InputBox& box)
{
    inputsShown.push_back({ownCopy(box.title), ownCopy(box.label), ownCopy(box.initial)});
    inputOwners.push_back(ownerOf(parent));
    if (inputs.empty())
        return std::nullopt;
    const bool typed = inputs.front().has_value();
    const QString text = inputs.front().value_or(QString());
    inputs.pop_front();
    return typed ? std::optional<QString>(text) : std::nullopt;
}

void ScriptedDialogs::openOnDesktop(const QUrl& address, QObject*, const std::function<void()>& notOpened)
{
    addresses.push_back(address);
    if (!desktopOpens)
        notOpened();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto& b : shown)
        out << b.text;
    return out;
}

} // namespace dovrel
