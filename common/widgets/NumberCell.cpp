#include "NumberCell.h"

#include "Dialogs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace dovrel {

NumberCellDelegate::NumberCellDelegate(NumberCellRules rules, QObject* parent)
    : QStyledItemDelegate(parent)
    , rules_(std::move(rules))
{}

QWidget* NumberCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setAlignment(Qt::AlignCenter);
    editor->setFrame(false);
    editor->setValidator(new QRegularExpressionValidator(QRegularExpression(rules_.typing), editor));
    edited_ = index;
    if (rules_.followTyping) {
        auto* self = const_cast<NumberCellDelegate*>(this);
        connect(editor, &QLineEdit::textEdited, editor, [self, editor] { emit self->commitData(editor); });
    }
    return editor;
}

void NumberCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (!rules_.followTyping) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // Called again whenever the cell changes, which the editor itself does at every key: only a value that comes
    // from elsewhere (the cell being opened) replaces the text, selected so that typing goes over it.
    auto* line = static_cast<QLineEdit*>(editor);
    const QString value = index.data().toString();
    if (line->text() != value) {
        line->setText(value);
        line->selectAll();
    }
}

void NumberCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The message box takes the focus from the editor, which commits again: that second commit is ignored.
    if (showing_)
        return;
    const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
    if (rules_.followTyping) {
        model->setData(index, text);
        return;
    }
    refused_ = false;
    if (text == index.data(Qt::EditRole).toString())
        return; // passed over without a change
    refused_ = refuses(editor, text);
    if (!refused_)
        model->setData(index, text.isEmpty() ? text : QString::number(text.toInt()));
}

bool NumberCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor || rules_.followTyping)
        return QStyledItemDelegate::eventFilter(object, event);
    // While the message is up the editor stays as it is.
    if (showing_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (rules_.restoreRefused && (enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            // Checked while the editor is still open, so that after the message the examiner types again in the
            // same cell.
            const QString stored = edited_.data(Qt::EditRole).toString();
            const QString text = editor->text().trimmed();
            if (text != stored && refuses(editor, text)) {
                editor->setText(stored);
                editor->selectAll();
                return true;
            }
        }
        if (enter) {
            emit commitData(editor);
            if (!refused_)
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool NumberCellDelegate::refuses(QWidget* editor, const QString& text) const
{
    bool number = false;
    const int value = text.toInt(&number);
    QString why;
    if (text.isEmpty() && !rules_.emptyIsValue)
        why = QStringLiteral("Не заполнено поле. Повторите ввод!");
    else if (!text.isEmpty() && (!number || value < 0 || value > rules_.max))
        why = QStringLiteral("Неверное значение поля. Повторите ввод!");
    if (why.isEmpty())
        return false;
    if (!showing_) { // the editor losing the focus to the message asks again: one message is enough
        showing_ = true;
        Dialogs::refusal(editor->window(), why, QStringLiteral("Ошибка ввода данных"));
        showing_ = false;
    }
    return true;
}

} // namespace dovrel
