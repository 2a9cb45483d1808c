/*
 * Handles typing in a paper answer sheet on a 25 × 16 grid. Even columns hold fixed item-number
 * cells, and each odd column holds the answer cells for the numbers to its left, up to ItemCount.
 * SheetGrid keeps the current cell on answer cells and turns the digits 1 to 3 into answers.
 * loadAnswers decodes the stored answer string into the grid and selects the stored form. On OK,
 * answerString reads every answer cell back, and the string and the combo index are stored
 * together.
 */
#include "Blank_Frm.h"

#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "ModuleKit.h"
#include "Ui_Unit.h"

#include "Dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quindar {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 16;

// An answer cell must be in an odd column, and its item number, (column / 2) × 25 + row + 1, must
// not exceed ItemCount. For example, column 3 at row 4 is item 25 + 5 = 30.
bool isAnswerCell(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns || column % 2 == 0)
        return false;
    return (column / 2) * kRows + row + 1 <= ItemCount;
}

// The sheet grid: only answer cells can become current; the digits 1, 2, 3 fill the current cell and move on to
// the next item, Backspace clears it, every other character is discarded.
class SheetGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // The base class computes the target cell, and any target that is not an answer cell is
        // replaced by the current cell. Because the neighbouring columns are even, the left and
        // right arrows never move; only up/down and similar moves stay within one answer column.
        const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
        return isAnswerCell(target.row(), target.column()) ? target : currentIndex();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        const int row = currentRow();
        const int column = currentColumn();
        // With no current answer cell (for example, a current row of -1), keys get the default
        // table handling.
        if (!isAnswerCell(row, column)) {
            QTableWidget::keyPressEvent(event);
            return;
        }
        if (text == QLatin1String("1") || text == QLatin1String("2") || text == QLatin1String("3")) {
            item(row, column)->setText(text);
            // The next item wraps to the top of the next column pair. From item 25 (row 24, column
            // 1), next is 26, which is row 0, column 3.
            const int next = (column / 2) * kRows + row + 2; // the next item's number
            // On the last item, the answer is written but the cursor stays where it is.
            if (next <= ItemCount)
                setCurrentCell(TBlank_Form::answerRow(next), TBlank_Form::answerColumn(next));
            return;
        }
        switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            item(row, column)->setText(QString());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // An ignored key event propagates to the dialog, so Enter and Escape reach its buttons
            // instead of being consumed by the grid.
            event->ignore(); // OK and Отмена of the window
            return;
        default:
            break;
        }
        // Every printable character other than 1, 2 and 3 is swallowed here. Only non-text keys
        // reach the base class.
        if (!text.isEmpty() && text.at(0).isPrint())
            return;
        QTableWidget::keyPressEvent(event); // arrows, Home, End, Page Up/Down
    }
};

// These cells have no flags, so they can be neither current nor selected, which keeps the number
// columns and the empty tail out of navigation.
QTableWidgetItem* fixedCell(const QString& text, const QFont& font, const QBrush& face)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setFont(font);
    item->setBackground(face);
    item->setForeground(dovrel::look::kNavy);
    return item;
}

} // namespace

TBlank_Form::TBlank_Form(TQuindar_Data& data)
    : data_(data)
{
    setObjectName(QStringLiteral("Blank_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Ввод данных с бланка"));

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* formLabel = new QLabel(QStringLiteral("Форма:"), panel);
    formLabel->setFont(dovrel::boldFont(font()));
    TypeForm_ComboBox = new QComboBox(panel);
    TypeForm_ComboBox->setObjectName(QStringLiteral("TypeForm_ComboBox"));
    // Here the second form is written with a Cyrillic Б, as on the paper sheet.
    TypeForm_ComboBox->addItems({QStringLiteral("Форма А"), QStringLiteral("Форма Б")});
    TypeForm_ComboBox->setCurrentIndex(0);

    Blank_Grid = new SheetGrid(kRows, kColumns, panel);
    Blank_Grid->setObjectName(QStringLiteral("Blank_Grid"));
    Blank_Grid->horizontalHeader()->hide();
    Blank_Grid->verticalHeader()->hide();
    Blank_Grid->horizontalHeader()->setMinimumSectionSize(10);
    Blank_Grid->horizontalHeader()->setDefaultSectionSize(33);
    Blank_Grid->verticalHeader()->setMinimumSectionSize(10);
    Blank_Grid->verticalHeader()->setDefaultSectionSize(15);
    Blank_Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Blank_Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Blank_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editor is ever opened; keyPressEvent writes answer texts directly into the items.
    Blank_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Blank_Grid->setTabKeyNavigation(false);
    Blank_Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Blank_Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Headers are hidden and scroll bars are off, so the fixed size is exactly 16 × 33 by 25 × 15
    // pixels plus both frame edges.
    Blank_Grid->setFixedSize(kColumns * 33 + 2 * Blank_Grid->frameWidth(), kRows * 15 + 2 * Blank_Grid->frameWidth());

    const QFont numberFont = dovrel::boldFont(font());
    const QBrush face = palette().button();
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            // This is the item number of the row within this column pair. A number column shows it
            // only up to ItemCount, and an odd column past ItemCount gets an empty fixed cell.
            const int item = (column / 2) * kRows + row + 1;
            if (column % 2 == 0) {
                Blank_Grid->setItem(row, column,
                                    fixedCell(item <= ItemCount ? QString::number(item) : QString(), numberFont, face));
            } else if (isAnswerCell(row, column)) {
                auto* cell = new QTableWidgetItem;
                // Answer cells are enabled and selectable but not editable, so text reaches them
                // only through SheetGrid::keyPressEvent and loadAnswers.
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                cell->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
                Blank_Grid->setItem(row, column, cell);
            } else {
                Blank_Grid->setItem(row, column, fixedCell(QString(), numberFont, face));
            }
        }
    }

    auto* formRow = new QHBoxLayout;
    formRow->addWidget(formLabel);
    formRow->addWidget(TypeForm_ComboBox);
    formRow->addStretch();
    auto* inside = new QVBoxLayout(panel);
    inside->addLayout(formRow);
    inside->addWidget(Blank_Grid);

    const dovrel::OkCancel buttons = dovrel::okCancelRow(*this);
    Ok_But = buttons.ok;
    Cancel_But = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Ok_But, &QPushButton::clicked, this, &TBlank_Form::Ok_ButClick);
}

void TBlank_Form::loadAnswers()
{
    const auto row = data_.findUser(data_.ExamineeId);
    if (!row)
        return;
    // The length message comes before anything else, so an empty stored string also gets it and
    // then returns. A string of the wrong but non-zero length still goes on to be loaded.
    if (row->blankData.size() != ItemCount)
        dovrel::Dialogs::refusal(this, QStringLiteral("Неверное количество ответов!"), QStringLiteral("Ошибка!"));
    if (row->blankData.isEmpty())
        return;
    // A corrupt answer string is reported, and the sheet can then be typed in again.
    dovrel::guarded(this, [&] {
        // If DecodeAnswers throws, nothing is placed in the grid and the form is left as it was.
        const Answers answers = DecodeAnswers(row->blankData);
        // A short string fills only its first items. A stored 0 leaves its cell empty, matching
        // answerString, which writes "0" for an empty cell.
        const int stored = static_cast<int>(std::min<qsizetype>(row->blankData.size(), ItemCount));
        for (int item = 1; item <= stored; ++item)
            if (answers[item - 1] != 0)
                Blank_Grid->item(answerRow(item), answerColumn(item))->setText(QString::number(answers[item - 1]));
        // A stored typeForm of 1 selects "Форма Б"; any other value selects "Форма А".
        TypeForm_ComboBox->setCurrentIndex(row->typeForm == 1 ? 1 : 0);
    });
}

QString TBlank_Form::answerString() const
{
    QString answers;
    answers.reserve(ItemCount);
    for (int item = 1; item <= ItemCount; ++item) {
        const QString cell = Blank_Grid->item(answerRow(item), answerColumn(item))->text();
        // Empty cells become "0", so the result always has exactly ItemCount characters, each 0 to
        // 3, since cells only receive 1, 2 or 3.
        answers += cell.isEmpty() ? QStringLiteral("0") : cell;
    }
    return answers;
}

void TBlank_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Blank_Grid->setFocus();
    Blank_Grid->setCurrentCell(answerRow(1), answerColumn(1));
}

void TBlank_Form::Ok_ButClick()
{
    dovrel::guarded(this, [this] {
        // The form is stored as combo index 0 or 1, which is the value loadAnswers tests against
        // 1.
        data_.storeAnswers(data_.ExamineeId, answerString(), TypeForm_ComboBox->currentIndex());
        data_.markResultStored();
        accept();
    });
}

void RunSheetEntry(TQuindar_Data& data)
{
    TBlank_Form window(data);
    dovrel::execShown(window, [&] { window.loadAnswers(); });
}

} // namespace quindar
