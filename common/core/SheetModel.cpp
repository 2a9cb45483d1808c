/*
 * Holds a worksheet in memory: 1-based rows of cells, interned cell styles, merged areas, and
 * column widths and row heights. cell() grows rows and columns on demand, while find() reads
 * without growing anything. styleId interns styles so that equal ones share one id. Formatting
 * calls apply a change to each cell's style through restyle. requireRoomFor and merge limit how
 * many cells one call may cover, throwing SpreadsheetError. fillDown repeats a block of rows
 * downward, shifting relative row references in formulas through shiftFormulaRows and copying row
 * heights and merges.
 */
#include "SheetModel.h"

#include "Errors.h"
#include "ToExcel.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dovrel {

Rect Rect::fromCorners(int row1, int col1, int row2, int col2)
{
    // Corners may come in any order: (5,3,2,1) gives top 2, left 1, bottom 5, right 3.
    return Rect{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
}

bool Rect::intersects(const Rect& other) const
{
    // Bounds are inclusive, so A1:B2 and B2:C3 intersect because they share cell B2.
    return top <= other.bottom && other.top <= bottom && left <= other.right && other.left <= right;
}

size_t SheetModel::StyleHash::operator()(const CellStyle& s) const
{
    // Mixes font, fill, alignments, wrap and number format, then folds in each edge's line kind
    // and colour in order.
    size_t seed = qHashMulti(0, s.font.name, s.font.size, s.font.bold, s.font.italic, s.font.underline, s.font.color,
                             s.fill, int(s.hAlign), int(s.vAlign), s.wrap, s.numberFormat);
    for (const Edge& e : s.edges)
        seed = qHashMulti(seed, int(e.line), e.color);
    return seed;
}

SheetModel::SheetModel()
{
    // Registers the default style first, so it gets id 0.
    styleId(CellStyle{});
}

Cell& SheetModel::cell(int row, int col)
{
    // row and col must be at least 1. Growing to `row` rows makes rows_[row - 1] valid.
    if (size_t(row) > rows_.size())
        rows_.resize(size_t(row));
    std::vector<Cell>& cells = rows_[size_t(row - 1)];
    if (size_t(col) > cells.size()) {
        const size_t had = cells.size();
        cells.resize(size_t(col));
        // New cells take their column's style where columnStyles_ has an entry. Cells beyond it
        // keep Cell's own default.
        for (size_t i = had; i < cells.size() && i < columnStyles_.size(); ++i)
            cells[i].style = columnStyles_[i];
    }
    return cells[size_t(col - 1)];
}

void SheetModel::requireRoomFor(const Rect& area) const
{
    // Rows are held from their first cell: a row grows up to the area's right edge.
    qint64 added = 0;
    // Counts the cells the area would add, since a row grows from its first cell up to area.right.
    // A row holding 2 cells, under an area reaching column 5, adds 3. Counting stops once the
    // limit is passed.
    for (int r = area.top; r <= area.bottom && added <= kMaxRangeCells; ++r) {
        const qint64 held = size_t(r) <= rows_.size() ? qint64(rows_[size_t(r - 1)].size()) : 0;
        added += std::max<qint64>(0, area.right - held);
    }
    if (added > kMaxRangeCells)
        throw SpreadsheetError(QStringLiteral("Диапазон %1%2:%3%4 слишком велик: за один раз можно оформить или "
                                              "заполнить целые столбцы или не более %5 новых ячеек.")
                                   .arg(columnLetters(area.left))
                                   .arg(area.top)
                                   .arg(columnLetters(area.right))
                                   .arg(area.bottom)
                                   .arg(kMaxRangeCells));
}

const Cell* SheetModel::find(int row, int col) const
{
    if (row < 1 || size_t(row) > rows_.size())
        return nullptr;
    const std::vector<Cell>& cells = rows_[size_t(row - 1)];
    if (col < 1 || size_t(col) > cells.size())
        return nullptr;
    return &cells[size_t(col - 1)];
}

void SheetModel::setContent(const Rect& area, const CellContent& content)
{
    // Checked before any cell is made, so an oversized area throws without growing the sheet.
    requireRoomFor(area);
    for (int r = area.top; r <= area.bottom; ++r)
        for (int c = area.left; c <= area.right; ++c)
            cell(r, c).content = content;
}

int SheetModel::styleId(const CellStyle& style)
{
    const auto found = styleIds_.find(style);
    if (found != styleIds_.end())
        return found->second;
    // Ids are positions in styles_, and existing styles are never removed, so an id stays valid.
    styles_.push_back(style);
    const int id = int(styles_.size()) - 1;
    styleIds_.emplace(style, id);
    return id;
}

void SheetModel::frame(const Rect& area, const Edge& edge)
{
    // Each side is a strip one row or one column wide. A one-cell area gets all four edges.
    restyle(Rect{area.top, area.left, area.top, area.right}, [&](CellStyle& s) { s.edges[CellStyle::Top] = edge; });
    restyle(Rect{area.bottom, area.left, area.bottom, area.right},
            [&](CellStyle& s) { s.edges[CellStyle::Bottom] = edge; });
    restyle(Rect{area.top, area.left, area.bottom, area.left}, [&](CellStyle& s) { s.edges[CellStyle::Left] = edge; });
    restyle(Rect{area.top, area.right, area.bottom, area.right},
            [&](CellStyle& s) { s.edges[CellStyle::Right] = edge; });
}

void SheetModel::innerLines(const Rect& area, bool vertical, const Edge& edge)
{
    // Each inner line is the edge of two neighbouring cells: both get it, so either cell's format shows it.
    if (vertical && area.columns() > 1) {
        restyle(Rect{area.top, area.left, area.bottom, area.right - 1},
                [&](CellStyle& s) { s.edges[CellStyle::Right] = edge; });
        restyle(Rect{area.top, area.left + 1, area.bottom, area.right},
                [&](CellStyle& s) { s.edges[CellStyle::Left] = edge; });
    } else if (!vertical && area.rows() > 1) {
        restyle(Rect{area.top, area.left, area.bottom - 1, area.right},
                [&](CellStyle& s) { s.edges[CellStyle::Bottom] = edge; });
        restyle(Rect{area.top + 1, area.left, area.bottom, area.right},
                [&](CellStyle& s) { s.edges[CellStyle::Top] = edge; });
    }
}

void SheetModel::grid(const Rect& area, const Edge& edge)
{
    // Sets all four edges of every cell in the area, the inner lines as well as the outer ones.
    restyle(area, [&](CellStyle& s) {
        for (Edge& e : s.edges)
            e = edge;
    });
}

void SheetModel::merge(const Rect& area)
{
    // The product is taken in qint64, so a huge area cannot overflow int before it is compared.
    if (qint64(area.rows()) * area.columns() > kMaxRangeCells)
        throw SpreadsheetError(QStringLiteral("Область %1%2:%3%4 слишком велика для объединения ячеек.")
                                   .arg(columnLetters(area.left))
                                   .arg(area.top)
                                   .arg(columnLetters(area.right))
                                   .arg(area.bottom));
    // Earlier merges overlapping the new area are dropped, so merges never overlap. A single-cell
    // area only clears them, since it is not recorded.
    std::erase_if(merges_, [&](const Rect& m) { return m.intersects(area); });
    if (area.rows() > 1 || area.columns() > 1)
        merges_.push_back(area);
}

void SheetModel::setColumnWidth(int col, double characters)
{
    columnWidths_[col] = characters;
}

void SheetModel::setRowHeight(int row, double points)
{
    rowHeights_[row] = points;
}

double SheetModel::columnWidth(int col) const
{
    const auto found = columnWidths_.find(col);
    return found == columnWidths_.end() ? kDefaultColumnWidth : found->second;
}

double SheetModel::rowHeight(int row) const
{
    const auto found = rowHeights_.find(row);
    return found == rowHeights_.end() ? kDefaultRowHeight : found->second;
}

int SheetModel::columnPixels(int col) const
{
    // The default font's digit is 7 pixels wide; a column adds 5 pixels of padding.
    const double width = columnWidth(col);
    if (width <= 0)
        return 0;
    // Below one character, the width scales at 12 pixels per character. Otherwise it is 7 per
    // character plus 5: width 8.43 gives lround(59.01) + 5 = 64.
    return width < 1 ? int(std::lround(width * 12)) : int(std::lround(width * 7)) + 5;
}

int SheetModel::rowPixels(int row) const
{
    // Points to pixels at 96 dpi: 15 pt gives 20 px.
    return int(std::lround(rowHeight(row) * 4.0 / 3.0));
}

void SheetModel::fillDown(const Rect& source, const Rect& destination)
{
    const int height = source.rows();
    std::vector<Rect> sourceMerges;
    for (const Rect& m : merges_)
        if (m.top >= source.top && m.bottom <= source.bottom && m.left >= source.left && m.right <= source.right)
            sourceMerges.push_back(m);

    for (int r = source.bottom + 1; r <= destination.bottom; ++r) {
        // Rows cycle through the source. With source rows 2–3, row 4 copies row 2 and row 5 copies
        // row 3, both shifting formulas by 2. Row 6 copies row 2 with a shift of 4.
        const int from = source.top + (r - source.top) % height;
        const int distance = r - from;
        for (int c = source.left; c <= source.right; ++c) {
            const Cell* model = find(from, c);
            // A missing source cell becomes an empty cell with columnStyle(c), so it still
            // overwrites whatever the destination held.
            Cell copy = model ? *model : Cell{{}, columnStyle(c)};
            if (const auto* formula = std::get_if<Formula>(&copy.content))
                copy.content = Formula{shiftFormulaRows(formula->text, distance)};
            cell(r, c) = std::move(copy);
        }
        if (const auto height = rowHeights_.find(from); height != rowHeights_.end())
            rowHeights_[r] = height->second;
    }
    // Merges lying wholly inside the source are repeated once per block. Those that would cross
    // destination.bottom are left out.
    for (int start = source.top + height; start <= destination.bottom; start += height) {
        for (const Rect& m : sourceMerges) {
            const Rect moved{m.top + start - source.top, m.left, m.bottom + start - source.top, m.right};
            if (moved.bottom <= destination.bottom)
                merge(moved);
        }
    }
}

QString shiftFormulaRows(const QString& formula, int rows)
{
    // A cell reference: optional $, one to three letters, optional $, a row number; not part of a longer name,
    // not a function name (followed by "("), not a sheet name (followed by "!").
    static const QRegularExpression reference(
        QStringLiteral("(?<![A-Za-z0-9_.$])(\\$?[A-Za-z]{1,3})(\\$?)([0-9]+)(?![A-Za-z0-9_(!])"));
    // For example, =SUM(A1:$B$2) shifted by 3 becomes =SUM(A4:$B$2).
    QString result;
    result.reserve(formula.size() + 8);
    qsizetype pos = 0;
    while (pos < formula.size()) {
        const QChar quote = formula[pos];
        // Quoted text and quoted sheet names are copied unchanged. An unclosed quote copies the
        // rest of the formula.
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            // Text and quoted sheet names are copied as they are; a doubled quote stays inside.
            qsizetype end = pos + 1;
            while (end < formula.size()) {
                if (formula[end] == quote) {
                    if (end + 1 < formula.size() && formula[end + 1] == quote) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            result += formula.mid(pos, end + 1 - pos);
            pos = end + 1;
            continue;
        }
        qsizetype next = pos;
        // The stretch up to the next quote of either kind is the part searched for references.
        while (next < formula.size() && formula[next] != QLatin1Char('"') && formula[next] != QLatin1Char('\''))
            ++next;
        const QString part = formula.mid(pos, next - pos);
        qsizetype copied = 0;
        auto matches = reference.globalMatch(part);
        while (matches.hasNext()) {
            const auto m = matches.next();
            result += part.mid(copied, m.capturedStart() - copied);
            result += m.captured(1) + m.captured(2);
            const bool absolute = !m.captured(2).isEmpty();
            // Only a $ before the row number fixes it. Shifted by 2, $A5 becomes $A7 while A$5
            // stays A$5.
            result += absolute ? m.captured(3) : QString::number(m.captured(3).toLongLong() + rows);
            copied = m.capturedEnd();
        }
        result += part.mid(copied);
        pos = next;
    }
    return result;
}

} // namespace dovrel
