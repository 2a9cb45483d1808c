/*
 * Lets an operator type a paper answer sheet into a grid shaped like the sheet and store it as the
 * examinee's answers. The grid is only a view: every character the event filter takes goes to the
 * AnswerSheet, which holds the cells and the cursor, and showSheet() repaints the grid from it.
 * The grid's current cell and the sheet's cursor are kept in step both ways, through
 * currentCellChanged and by setting the current cell after each key. OK passes the complete answer
 * string to the scoring code, which checks it, counts it and stores it.
 */
#include "Blank_Frm.h"

#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Look_Unit.h"
#include "ModuleKit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sarvik {

TBlank_Form::TBlank_Form(TSarvik_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Blank_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Ввод данных с бланка"));

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    Data_Grid = new QTableWidget(panel);
    Data_Grid->setObjectName(QStringLiteral("Data_Grid"));
    // Row 0 and column 0 hold the printed numbers, so the grid is one larger than the sheet each
    // way; the number column is 30 pixels wide and each answer column 19.
    std::vector<int> widths(AnswerSheet::Columns + 1, 19);
    widths[0] = 30;
    setUpGrid(Data_Grid, AnswerSheet::Rows + 1, widths, 20, true);
    Data_Grid->setItemDelegate(new GridCellDelegate(12, true, true, Data_Grid));
    // No cell editor ever opens: all input arrives through the event filter.
    Data_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Data_Grid->setSelectionMode(QAbstractItemView::NoSelection);
    for (int c = 1; c <= AnswerSheet::Columns; ++c)
        Data_Grid->item(0, c)->setText(QString::number(c % 10));
    for (int r = 1; r <= AnswerSheet::Rows; ++r) {
        // Each row header is the number of items before that row, so row 3 shows 60 and its column
        // 5 is item 65.
        Data_Grid->item(r, 0)->setText(QString::number(AnswerSheet::Columns * (r - 1)));
        for (int c = 1; c <= AnswerSheet::Columns; ++c)
            if (!AnswerSheet::acceptsInput(r, c))
                Data_Grid->item(r, c)->setBackground(dovrel::look::kDeadCell);
    }
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(Data_Grid);

    const dovrel::OkCancel buttons = dovrel::okCancelRow(*this, QStringLiteral("OK_But"));
    OK_But = buttons.ok;
    Cancel_But = buttons.cancel;
    for (QPushButton* b : {OK_But, Cancel_But})
        b->setMinimumWidth(100);
    connect(OK_But, &QPushButton::clicked, this, [this] { dovrel::guarded(this, [&] { OK_ButClick(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // An examinee with stored answers starts with them on the sheet; fill() leaves damaged
    // characters empty.
    const auto row = data_.findUser(data_.ExamineeId);
    if (row)
        sheet_.fill(row->answer);
    showSheet();
    Data_Grid->setCurrentCell(1, 1);
    Data_Grid->installEventFilter(this);
    connect(Data_Grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { sheet_.moveTo(row, column); });
    Data_Grid->setFocus();
}

void TBlank_Form::showSheet()
{
    for (int r = 1; r <= AnswerSheet::Rows; ++r)
        for (int c = 1; c <= AnswerSheet::Columns; ++c) {
            const QChar answer = sheet_.cell(r, c);
            Data_Grid->item(r, c)->setText(answer.isNull() ? QString() : QString(answer));
        }
}

bool TBlank_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Data_Grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Characters are the sheet's; moving keys, Enter, Esc and Tab keep their usual meaning.
        const bool character = !text.isEmpty() && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
                               key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab &&
                               key->key() != Qt::Key_Backtab &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Ctrl and Alt combinations still reach the dialog, while a character taken here never
        // reaches the grid's own key handling.
        if (character) {
            Data_GridKeyPress(text.at(0));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBlank_Form::Data_GridKeyPress(QChar key)
{
    const bool beep = sheet_.type(key);
    // The cursor is read after type() has moved it, and the grid then follows; the
    // currentCellChanged this triggers only sets the sheet to where it already is.
    const int r = sheet_.row(), c = sheet_.column();
    showSheet();
    Data_Grid->setCurrentCell(r, c);
    if (beep) {
        QApplication::beep();
        emit beeped();
    }
}

void TBlank_Form::OK_ButClick()
{
    // Only the first itemCount() cells have to be filled; a single empty cell among them refuses,
    // and later cells are ignored.
    const std::optional<QString> answers = sheet_.answers(data_.itemCount());
    if (!answers) {
        dovrel::Dialogs::refusal(this, QStringLiteral("Не заполнены все ответы. Необходимо заполнить все поля."));
        return;
    }
    try {
        // A wrong count throws ScoringError, which is shown here; any other error passes on to the
        // guarded call around this method.
        ScoreAndStoreAnswers(data_, data_.ExamineeId, *answers);
    } catch (const dovrel::ScoringError& refusal) {
        dovrel::Dialogs::box(this, ScoreMessage(refusal.message()));
        return;
    }
    // The result is marked stored only after the answers and scores have been written.
    data_.markResultStored();
    accept();
}

} // namespace sarvik
