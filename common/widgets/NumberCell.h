#pragma once
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace dovrel {

// How a grid cell takes a whole number typed by the examiner.
struct NumberCellRules {
    QString typing;              // what the editor lets be typed: a pattern the whole text matches
    int max = 0;                 // a committed value is a whole number in 0..max
    bool emptyIsValue = false;   // an empty cell is stored empty; otherwise it is refused as not filled in
    bool restoreRefused = false; // Tab or Enter on a refused value keep the editor, with the cell's value back
    bool followTyping = false;   // the cell holds what the editor shows at every key; nothing is refused, and the
                                 // keys work as in any grid
};

// The editor of a number cell: a centred line without a frame. A refused value is told in the "Ошибка ввода данных"
// box ("Не заполнено поле. Повторите ввод!" or "Неверное значение поля. Повторите ввод!") and the cell keeps what it
// had; while the box is up the editor stays as it is. Enter commits and moves on to the next cell, as Tab does,
// unless the value was refused.
class NumberCellDelegate : public QStyledItemDelegate {
public:
    NumberCellDelegate(NumberCellRules rules, QObject* parent);

    // The last commit was refused.
    bool refused() const { return refused_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Tells why the text cannot stand; false when it can.
    bool refuses(QWidget* editor, const QString& text) const;

    NumberCellRules rules_;
    mutable QPersistentModelIndex edited_;
    mutable bool refused_ = false;
    mutable bool showing_ = false;
};

} // namespace dovrel
