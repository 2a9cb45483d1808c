/*
 * Lets the user type the thirteen raw scale scores of the current examinee into a one-row grid
 * whose current cell is always open for editing. ScoreDelegate limits input to two digits and
 * paints like the module's other grids, with a bold 10-point editor to match. The cells are
 * prefilled from the stored row unless its scores are damaged. OK refuses while any cell is empty.
 * Otherwise it stores the scores, marks the result stored and accepts.
 */
#include "Scale_Frm.h"

#include "Data_Frm.h"
#include "Dialogs.h"
#include "Look_Unit.h"
#include "ModuleKit.h"
#include "NumberCell.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sarvik {

namespace {

// A raw-score cell: digits only, two at most, the cell following the editor at every key; painted as the paper
// sheet's grid, the editor's text bold as the cells'.
class ScoreDelegate : public dovrel::NumberCellDelegate {
public:
    // The pattern admits at most two digits, so a typed score lies between 0 and 99. The painting
    // delegate is a member with no parent, so it lives exactly as long as this delegate.
    explicit ScoreDelegate(QObject* parent)
        : NumberCellDelegate({.typing = QStringLiteral("[0-9]{0,2}"), .followTyping = true}, parent)
        , look_(10, false, false, nullptr)
    {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Painting is handed to the shared look: 10-point values, no fixed column and no frame on
        // the current cell.
        look_.paint(painter, option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The editor gets the bold 10-point font of the painted cells, so the text does not change
        // size or weight when the editor opens.
        QWidget* editor = NumberCellDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("Score_Editor"));
        QFont f = editor->font();
        f.setBold(true);
        f.setPointSize(10);
        editor->setFont(f);
        return editor;
    }

private:
    GridCellDelegate look_;
};

} // namespace

TScale_Form::TScale_Form(TSarvik_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Scale_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Ввод сырых баллов"));

    Scale_Grid = new QTableWidget(this);
    Scale_Grid->setObjectName(QStringLiteral("Scale_Grid"));
    std::vector<int> widths(ScaleCount, 40);
    widths[2] = 41;
    setUpGrid(Scale_Grid, 2, widths, 21, false);
    Scale_Grid->setItemDelegate(new ScoreDelegate(Scale_Grid));
    for (int j = 0; j < ScaleCount; ++j) {
        Scale_Grid->item(0, j)->setText(QLatin1String(ScaleNames[j]));
        // Only the value row is made editable; row 0 keeps the fixed-cell setup from setUpGrid.
        Scale_Grid->item(1, j)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    // The editor is always shown on the current cell.
    Scale_Grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed);

    const dovrel::OkCancel buttons = dovrel::okCancelRow(*this);
    Ok_But = buttons.ok;
    Cancel_But = buttons.cancel;
    connect(Ok_But, &QPushButton::clicked, this, [this] { dovrel::guarded(this, [&] { Ok_ButClick(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(examineeBox(data_, this));
    layout->addWidget(Scale_Grid);
    layout->addWidget(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Damaged scores are typed in afresh.
    if (const auto row = data_.findUser(data_.ExamineeId); row && row->scoreDamage.isEmpty())
        for (int j = 0; j < ScaleCount; ++j)
            Scale_Grid->item(1, j)->setText(QString::number(row->raw[j]));
    // The first value cell is current, so typing starts at the first scale.
    Scale_Grid->setCurrentCell(1, 0);
    Scale_Grid->setFocus();
}

void TScale_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The current cell is set before the window is shown, so no current-cell change opens the
    // editor; it is opened here once the window appears.
    Scale_Grid->edit(Scale_Grid->currentIndex()); // the editor is always shown on the current cell
}

void TScale_Form::Ok_ButClick()
{
    Scores raw{};
    for (int j = 0; j < ScaleCount; ++j) {
        const QString text = Scale_Grid->item(1, j)->text();
        if (text.isEmpty()) {
            dovrel::Dialogs::refusal(this, QStringLiteral("Необходимо заполнить все поля."));
            return;
        }
        // The typing pattern lets only digits in, so text such as "07" converts to 7.
        raw[j] = text.toInt();
    }
    // Scores are stored only after every cell has passed the empty check, so a refused OK stores
    // nothing.
    data_.storeTypedScores(data_.ExamineeId, raw);
    data_.markResultStored();
    accept();
}

} // namespace sarvik
