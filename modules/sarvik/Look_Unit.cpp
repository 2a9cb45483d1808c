/*
 * Shared look of the module's windows: a cell painter for the score grids, a setup that gives a
 * table widget a fixed size with no headers or scroll bars, the examinee particulars box, the box
 * for a refused scoring and the drawn inventory picture. setUpGrid and GridCellDelegate use one
 * rule for fixed cells: row 0, and column 0 when asked. setUpGrid disables those items, and the
 * delegate paints them navy in the unchanged font.
 */
#include "Look_Unit.h"

#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Dialogs.h"
#include "ModuleKit.h"
#include "Report.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>

namespace sarvik {

GridCellDelegate::GridCellDelegate(int valuePointSize, bool fixedColumn, bool framesCurrent, QObject* parent)
    : QStyledItemDelegate(parent)
    , valuePointSize_(valuePointSize)
    , fixedColumn_(fixedColumn)
    , framesCurrent_(framesCurrent)
{}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The same fixed-cell rule that setUpGrid uses when it disables items.
    const bool fixed = index.row() == 0 || (fixedColumn_ && index.column() == 0);
    const QRect cell = option.rect;
    painter->save();
    const QVariant background = index.data(Qt::BackgroundRole);
    // A background set on the item takes precedence over the grid blue.
    painter->fillRect(cell, background.isValid() ? background.value<QBrush>() : QBrush(dovrel::look::kGridBlue));
    QFont font = option.font;
    font.setBold(true);
    // Every cell is bold, but only value cells take the chosen point size. Fixed cells keep the
    // view's font size.
    if (!fixed)
        font.setPointSize(valuePointSize_);
    painter->setFont(font);
    painter->setPen(fixed ? dovrel::look::kNavy : QColor(Qt::black));
    // Fixed text is drawn 2 pixels lower than value text.
    const QRect textArea = fixed ? cell.adjusted(0, 2, 0, 0) : cell;
    painter->drawText(textArea, Qt::AlignHCenter | Qt::AlignTop, index.data().toString());
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The frame appears only on a value cell that is the view's current cell while the view has
    // focus. It is shrunk by one pixel, so the 1-pixel rectangle stays inside the cell.
    if (framesCurrent_ && !fixed && view && view->currentIndex() == index && view->hasFocus()) {
        painter->setPen(QPen(QColor(Qt::black), 1));
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void setUpGrid(QTableWidget* grid, int rows, const std::vector<int>& columnWidths, int rowHeight, bool fixedColumn)
{
    const int columns = static_cast<int>(columnWidths.size());
    grid->setRowCount(rows);
    grid->setColumnCount(columns);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // A minimum of 1 keeps small widths and heights from being raised to the style's minimum
    // section size.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, dovrel::look::kGridBlue);
    grid->setPalette(palette);
    int width = 0;
    for (int c = 0; c < columns; ++c) {
        grid->setColumnWidth(c, columnWidths[c]);
        width += columnWidths[c];
    }
    for (int r = 0; r < rows; ++r) {
        grid->setRowHeight(r, rowHeight);
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || (fixedColumn && c == 0))
                item->setFlags(Qt::NoItemFlags); // a disabled cell is never made current
            else
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(r, c, item);
        }
    }
    // With widths {40, 30, 30}, three rows of 20 and a frame width of 1, the grid becomes 103 by
    // 63, so every cell shows without scrolling.
    const int frame = 2 * grid->frameWidth();
    grid->setFixedSize(width + frame + 1, rows * rowHeight + frame + 1);
}

QGroupBox* examineeBox(const TSarvik_Data& data, QWidget* parent)
{
    // The particulars appear in this order, with the stored sex shown as a word through sexWord.
    return dovrel::examineeBox(
        parent, {{QStringLiteral("Date_Label"), QStringLiteral("Дата тестирования:"), data.TestDate},
                 {QStringLiteral("FIO_Label"), QStringLiteral("ФИО:"), data.ExamineeFio},
                 {QStringLiteral("Group_Label"), QStringLiteral("Группа:"), data.ExamineeGroup},
                 {QStringLiteral("Sex_Label"), QStringLiteral("Пол:"), dovrel::report::sexWord(data.ExamineeSex)},
                 {QStringLiteral("Age_Label"), QStringLiteral("Возраст:"), QString::number(data.ExamineeAge)}});
}

dovrel::Box ScoreMessage(const QString& refusal)
{
    // The refusal text from scoring is shown unchanged under the title "Предупреждение" with an
    // error icon.
    return {QStringLiteral("Предупреждение"), refusal, dovrel::BoxIcon::Error};
}

QPixmap inventoryPicture(int size)
{
    // The picture is drawn in 64 units on a transparent square and scaled to `size`, so size 32
    // halves every coordinate.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 64.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(90, 110, 140), 1.5));
    p.setBrush(dovrel::look::kGridBlue);
    p.drawRoundedRect(QRectF(6, 4, 52, 56), 4, 4);
    p.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashDotLine));
    p.drawLine(QPointF(10, 44), QPointF(54, 44));
    p.drawLine(QPointF(10, 18), QPointF(54, 18));
    p.setPen(QPen(QColor(0, 0, 160), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The profile is two separate polylines, with a gap between x 23 and x 29.
    const QPointF left[] = {{11, 36}, {17, 26}, {23, 33}};
    const QPointF right[] = {{29, 30}, {35, 22}, {41, 34}, {47, 25}, {53, 29}};
    p.drawPolyline(left, 3);
    p.drawPolyline(right, 5);
    return pixmap;
}

} // namespace sarvik
