#include "Blank_Frm.h"

#include "Data_Frm.h"
#include "Dialogs.h"
#include "ModuleKit.h"
#include "NumberCell.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace dovrel::colvane {

namespace {

constexpr int kTitleWidth = 130;
constexpr int kNumberWidth = 40;

} // namespace

// The entry grid: the title column stays as it is, the cursor walks the sixteen number cells row by row.
// Past the last cell Tab leaves the grid and Enter reaches the window's default button.
class ColorGridView final : public QTableView {
public:
    using QTableView::QTableView;

    // Writes the cell being edited, if any (a click on OK does not always take the focus from the editor).
    void commitOpenEditor()
    {
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        const int rows = model()->rowCount();
        if (action == MoveNext || action == MovePrevious) {
            if (!current.isValid())
                return model()->index(0, 1);
            // The number cells in reading order: cell k is row k / 8, column k % 8 + 1. From a title the next cell
            // is the row's first and the previous one the last of the row above.
            int cell = current.row() * 8 + current.column() - 1;
            cell += action == MoveNext ? 1 : (current.column() == 0 ? 0 : -1);
            if (cell < 0 || cell >= rows * 8)
                return {};
            return model()->index(cell / 8, cell % 8 + 1);
        }
        const QModelIndex moved = QTableView::moveCursor(action, modifiers);
        if (moved.isValid() && moved.column() == 0)
            return model()->index(moved.row(), 1);
        return moved;
    }
};

TBlank_Form::TBlank_Form(TColvane_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Blank_Form"));

    Blank_MemoryData = new QStandardItemModel(2, 9, this);
    Blank_MemoryData->setObjectName(QStringLiteral("Blank_MemoryData"));
    QStringList titles{QStringLiteral(" ")};
    for (int c = 1; c <= 8; ++c)
        titles << QString::number(c);
    Blank_MemoryData->setHorizontalHeaderLabels(titles);
    styleHeader(*Blank_MemoryData);

    DBGridEh1 = new ColorGridView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(Blank_MemoryData);
    // A colour number is checked before it is written, while the editor is still open: after the message the
    // examiner types again in the same cell.
    DBGridEh1->setItemDelegate(
        new NumberCellDelegate({.typing = QStringLiteral(".{0,3}"), .max = 7, .restoreRefused = true}, DBGridEh1));
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridEh1->horizontalHeader()->setSectionsClickable(false);
    DBGridEh1->setColumnWidth(0, kTitleWidth);
    for (int c = 1; c <= 8; ++c)
        DBGridEh1->setColumnWidth(c, kNumberWidth);
    DBGridEh1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridEh1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGridEh1->setTabKeyNavigation(true);
    const int frame = 2 * DBGridEh1->frameWidth();
    DBGridEh1->setFixedSize(kTitleWidth + 8 * kNumberWidth + frame,
                            DBGridEh1->horizontalHeader()->sizeHint().height() + 2 * DBGridEh1->rowHeight(0) + frame);

    const OkCancel buttons = okCancelRow(*this);
    Ok_But = buttons.ok;
    Cancel_But = buttons.cancel;
    connect(Ok_But, &QPushButton::clicked, this, [this] { guarded(this, [this] { Ok_ButClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(examineeBox(
        this, {{QStringLiteral("Fio_Label"), QStringLiteral("ФИО:"), data_.ExamineeFio},
               {QStringLiteral("Sex_Label"), QStringLiteral("Пол:"),
                data_.ExamineeSex == QStringLiteral("М")   ? QStringLiteral("Мужской")
                : data_.ExamineeSex == QStringLiteral("Ж") ? QStringLiteral("Женский")
                                                           : QString()},
               {QStringLiteral("Group_Label"), QStringLiteral("Группа:"), data_.ExamineeGroup},
               {QStringLiteral("Age_Label"), QStringLiteral("Возраст:"), QString::number(data_.ExamineeAge)}}));
    layout->addWidget(DBGridEh1);
    layout->addWidget(buttons.row);
    setUpModuleWindow(*this, QStringLiteral("Ввод цветовых выборов"));

    FormCreate();
}

TBlank_Form::~TBlank_Form() = default;

void TBlank_Form::FormCreate()
{
    for (int r = 0; r < 2; ++r) {
        auto* title =
            new QStandardItem(r == 0 ? QStringLiteral("1-ый цветовой ряд") : QStringLiteral("2-ой цветовой ряд"));
        title->setFlags(Qt::ItemIsEnabled);
        title->setBackground(look::kTitleGrey);
        Blank_MemoryData->setItem(r, 0, title);
        for (int c = 1; c <= 8; ++c) {
            auto* cell = new QStandardItem;
            cell->setTextAlignment(Qt::AlignCenter);
            Blank_MemoryData->setItem(r, c, cell);
        }
    }
    // A damaged stored row is reported once the window is on screen (FormShow), and the grid starts empty, so that
    // the rows can be typed in again.
    try {
        const auto stored = data_.findUser(data_.ExamineeId);
        if (!stored || stored->first.isEmpty() || stored->second.isEmpty())
            return;
        const ColorRow rows[2] = {ReadColorRow(stored->first), ReadColorRow(stored->second)};
        for (int r = 0; r < 2; ++r)
            for (int c = 1; c <= 8; ++c)
                Blank_MemoryData->item(r, c)->setData(rows[r][c - 1], Qt::EditRole);
    } catch (...) {
        loadError_ = std::current_exception();
    }
}

void TBlank_Form::FormShow()
{
    guarded(this, [this] {
        if (const std::exception_ptr error = std::exchange(loadError_, nullptr))
            std::rethrow_exception(error);
    });
}

void TBlank_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(Blank_MemoryData->index(0, 1));
}

EnteredRow TBlank_Form::enteredRow(int row) const
{
    EnteredRow entered;
    for (int c = 1; c <= 8; ++c) {
        const QVariant v = Blank_MemoryData->item(row, c)->data(Qt::EditRole);
        if (v.isValid() && !v.toString().isEmpty())
            entered[c - 1] = v.toInt();
    }
    return entered;
}

void TBlank_Form::Ok_ButClick()
{
    DBGridEh1->commitOpenEditor();
    QString first, second;
    if (!CheckInputData(enteredRow(0), enteredRow(1), first, second)) {
        Dialogs::refusal(this, QStringLiteral("Неверное заполнение. Повторите ввод!"),
                         QStringLiteral("Ошибка ввода данных"));
        return;
    }
    data_.storeAnswers(data_.ExamineeId, first, second);
    accept();
}

} // namespace dovrel::colvane
