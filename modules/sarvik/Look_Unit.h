#pragma once
// What the inventory's windows share beyond the module kit: the score grids with their painting, the examinee box,
// the pictures.
#include <QIcon>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <vector>

class QGroupBox;
class QTableWidget;
class QWidget;

namespace dovrel {
struct Box;
}

namespace sarvik {

class TSarvik_Data;

// Paints a grid as the paper sheets look: every cell filled with look::kGridBlue (or its own background, as the
// grey of a cell that takes no input), also when selected; the fixed
// cells (row 0, and column 0 when the grid has a fixed column) bold navy, centred 2 pixels below the top; the value
// cells bold black in the given size, centred at the top. A grid typed into without an editor (framesCurrent) frames
// its current cell as an open editor would.
class GridCellDelegate : public QStyledItemDelegate {
public:
    GridCellDelegate(int valuePointSize, bool fixedColumn, bool framesCurrent, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int valuePointSize_;
    bool fixedColumn_;
    bool framesCurrent_;
};

// A string grid without headers or scroll bars, sized exactly to its cells. Cells of row 0 (and column 0 when
// fixedColumn) are fixed: shown, never current, never edited.
void setUpGrid(QTableWidget* grid, int rows, const std::vector<int>& columnWidths, int rowHeight, bool fixedColumn);

// The kit's examinee box with the labels Date_Label, FIO_Label, Group_Label, Sex_Label, Age_Label.
QGroupBox* examineeBox(const TSarvik_Data& data, QWidget* parent);

// The box shown when scoring is refused: the refusal's text (ScoreRefusalText) as a warning with the error icon.
dovrel::Box ScoreMessage(const QString& refusal);

// The picture of the main window: a profile over a sheet.
QPixmap inventoryPicture(int size);

} // namespace sarvik
