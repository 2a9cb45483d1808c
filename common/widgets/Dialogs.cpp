#include "Dialogs.h"

#include "Database.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

namespace dovrel {

namespace {
constexpr const char* kProperty = "dovrel.dialogs";

QMessageBox::Icon toIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toButton(BoxAnswer a)
{
    switch (a) {
    case BoxAnswer::Ok: return QMessageBox::Ok;
    case BoxAnswer::Cancel: return QMessageBox::Cancel;
    case BoxAnswer::Yes: return QMessageBox::Yes;
    case BoxAnswer::No: return QMessageBox::No;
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

void reportUnforeseen(QWidget* parent, const std::exception* error)
{
    QString text = QStringLiteral("Непредвиденная ошибка.");
    // The engine words a lock in English; wherever it comes from, the user reads the same Russian text.
    if (error)
        text = isLockError(*error) ? DbLocked().message() : QString::fromUtf8(error->what());
    Dialogs::unforeseenError(parent, text);
}

BoxAnswer RealDialogs::show(QWidget* parent, const Box& box)
{
    QMessageBox mb(toIcon(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
    switch (box.buttons) {
    case BoxButtons::Ok: mb.setStandardButtons(QMessageBox::Ok); break;
    case BoxButtons::OkCancel: mb.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case BoxButtons::YesNo: mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    mb.setDefaultButton(toButton(box.defaultAnswer));
    switch (mb.exec()) {
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Ok: return BoxAnswer::Ok;
    default: break;
    }
    // The close box: the answer of Escape.
    return box.buttons == BoxButtons::YesNo ? BoxAnswer::No
                                            : (box.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel);
}

std::optional<QString> RealDialogs::input(QWidget* parent, const InputBox& box)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, box.title, box.label, QLineEdit::Normal, box.initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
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
// A deep copy: a literal text of a module library would point into memory that is gone once the shell unloads it,
// and tests read the recorded boxes after the call.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}
} // namespace

BoxAnswer ScriptedDialogs::show(QWidget*, const Box& box)
{
    Box kept = box;
    kept.title = ownCopy(box.title);
    kept.text = ownCopy(box.text);
    shown.push_back(kept);
    if (answers.empty())
        return box.defaultAnswer;
    const BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::input(QWidget*, const InputBox& box)
{
    inputsShown.push_back({ownCopy(box.title), ownCopy(box.label), ownCopy(box.initial)});
    if (inputs.empty())
        return std::nullopt;
    const bool typed = inputs.front().has_value();
    const QString text = inputs.front().value_or(QString());
    inputs.pop_front();
    return typed ? std::optional<QString>(text) : std::nullopt;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto& b : shown)
        out << b.text;
    return out;
}

} // namespace dovrel
