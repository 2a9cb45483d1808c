#pragma once
// What the inventory's windows share in looks: the score grids with their painting, the examinee box, the pictures.
#include <QColor>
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
enum class ScoreResult;

QColor gridColor();  // RGB (233, 251, 254), the background of every grid
QColor navyColor();  // RGB (0, 0, 128)
QColor deadCellColor(); // RGB (192, 192, 192), a cell of a sheet that takes no input

// Paints a grid as the paper sheets look: every cell filled with the grid colour (or its own background, as the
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

// The box "Информация о тестируемом" with the labels Date_Label, FIO_Label, Group_Label, Sex_Label, Age_Label.
QGroupBox* examineeBox(TSarvik_Data& data, QWidget* parent);

// The box shown when scoring is refused: ScoreRefusalText as a warning with the error icon.
dovrel::Box ScoreMessage(ScoreResult result);

// The picture of the main window: a profile over a sheet.
QPixmap inventoryPicture(int size);

} // namespace sarvik
