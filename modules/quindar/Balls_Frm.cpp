/*
 * Handles typing in raw scale scores directly. A one-row grid holds one cell per scale, each
 * edited through a number-cell delegate. RunRawScoreEntry builds the window and gives
 * loadRawScores to execShown, which fills the cells from the stored score string. On OK, any
 * editor still open is committed first, then every cell is checked. The scores are then encoded
 * and stored, the result is marked stored, and the dialog closes. Nothing is stored if any cell is
 * empty or out of range.
 */
#include "Balls_Frm.h"

#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "ModuleKit.h"
#include "NumberCell.h"
#include "Ui_Unit.h"

#include "Dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace quindar {

namespace {

// This single message is used for both an empty cell and a number outside the range.
const char* const kWrongValue = "Неверное значение поля. Повторите ввод!";

// The value of a cell: empty, or a raw score in 0..26; nullopt for a number outside.
std::optional<QString> checked(const QString& text)
{
    if (text.isEmpty())
        return text;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > RawScoreMax)
        return std::nullopt;
    return QString::number(value);
}

} // namespace

// The one-row grid; it can commit an open editor on request (OK pressed while a cell is being edited).
class RawScoreGrid : public QTableWidget {
public:
    // The typing pattern allows an optional minus sign and up to three digits. Because
    // emptyIsValue is set, an empty cell is accepted here and only refused later, by Ok_ButClick.
    explicit RawScoreGrid(QWidget* parent)
        : QTableWidget(parent)
        , delegate_(new dovrel::NumberCellDelegate(
              {.typing = QStringLiteral("-?\\d{0,3}"), .max = RawScoreMax, .emptyIsValue = true}, this))
    {
        setItemDelegate(delegate_);
    }

    // Commits the value being edited; false when it was refused.
    bool commitOpenEditor()
    {
        // When no editor is open, there is nothing pending to commit.
        QWidget* editor = indexWidget(currentIndex());
        if (!editor)
            return true;
        commitData(editor);
        // When the delegate refuses the text, the editor is left open so the value can be
        // corrected in place.
        if (delegate_->refused())
            return false;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }

private:
    dovrel::NumberCellDelegate* delegate_;
};

TBalls_Form::TBalls_Form(TQuindar_Data& data)
    : data_(data)
{
    setObjectName(QStringLiteral("Balls_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Ввод сырых баллов"));

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid_ = new RawScoreGrid(panel);
    Balls_DBGrid = grid_;
    Balls_DBGrid->setObjectName(QStringLiteral("Balls_DBGrid"));
    setUpOneRowGrid(Balls_DBGrid, ScaleCaptions());
    Balls_DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Balls_DBGrid->setTabKeyNavigation(true);
    // The editor is always shown: it opens on every cell that becomes current.
    Balls_DBGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    // Every cell gets an item up front, so loadRawScores and Ok_ButClick can call item(0, column)
    // without a null check.
    for (int column = 0; column < ScaleCount; ++column) {
        auto* cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignCenter);
        Balls_DBGrid->setItem(0, column, cell);
    }
    Balls_DBGrid->setFixedWidth(620);
    auto* inside = new QVBoxLayout(panel);
    inside->addWidget(Balls_DBGrid);

    const dovrel::OkCancel buttons = dovrel::okCancelRow(*this);
    Ok_But = buttons.ok;
    Cancel_But = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Ok_But, &QPushButton::clicked, this, &TBalls_Form::Ok_ButClick);
}

void TBalls_Form::loadRawScores()
{
    const auto row = data_.findUser(data_.ExamineeId);
    // With no stored row or an empty score string, all cells stay empty.
    if (!row || row->ballsData.isEmpty())
        return;
    // Corrupt raw scores are reported, and they can then be typed in again.
    dovrel::guarded(this, [&] {
        const RawScores scores = DecodeRawScores(row->ballsData);
        for (int column = 0; column < ScaleCount; ++column)
            Balls_DBGrid->item(0, column)->setText(QString::number(scores[column]));
    });
}

void TBalls_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Balls_DBGrid->setFocus();
    // Making (0, 0) current, combined with the CurrentChanged edit trigger, opens the editor on
    // the first scale straight away.
    Balls_DBGrid->setCurrentCell(0, 0);
}

void TBalls_Form::Ok_ButClick()
{
    if (!grid_->commitOpenEditor())
        return;
    RawScores scores{};
    for (int column = 0; column < ScaleCount; ++column) {
        const QString text = Balls_DBGrid->item(0, column)->text();
        const std::optional<QString> value = checked(text);
        // The scan stops at the first bad column. It reports the error, moves to that cell and
        // reopens its editor; scores is discarded.
        if (text.isEmpty() || !value) {
            dovrel::Dialogs::refusal(this, QString::fromUtf8(kWrongValue), QStringLiteral("Ошибка сохранения данных"));
            Balls_DBGrid->setCurrentCell(0, column);
            Balls_DBGrid->edit(Balls_DBGrid->currentIndex());
            return;
        }
        scores[column] = value->toInt();
    }
    // The store, the mark and accept() run in order inside guarded. If either data call throws,
    // the dialog stays open with its values.
    dovrel::guarded(this, [&] {
        data_.storeRawScores(data_.ExamineeId, EncodeRawScores(scores));
        data_.markResultStored();
        accept();
    });
}

void RunRawScoreEntry(TQuindar_Data& data)
{
    TBalls_Form window(data);
    dovrel::execShown(window, [&] { window.loadRawScores(); });
}

} // namespace quindar
