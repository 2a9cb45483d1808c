#pragma once
// The worksheet as the spreadsheet layer keeps it in memory until it is written: typed cell contents, one shared
// style per cell, merged areas, column widths, row heights, pictures and page settings. The ToExcel operations and
// the template reader change it; SheetWriter turns it into an .xlsx file.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace dovrel {

// The sheet's limits (those of the .xlsx format).
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr double kDefaultColumnWidth = 8.43; // characters
constexpr double kDefaultRowHeight = 15.0;   // points
constexpr int kAutomatic = -1;               // a colour left to the spreadsheet program (black text, no fill)
// The most cells one operation on a range (a format, a value, a merge) may bring into being. Formats of whole
// columns are kept per column and cost nothing per cell; any other range is held cell by cell, and a range beyond
// this (a template formatting A1:XFD1000000) is refused rather than filling the memory.
constexpr qint64 kMaxRangeCells = 1 << 20;

// A rectangle of cells, 1-based, top <= bottom and left <= right.
struct Rect {
    int top = 1, left = 1, bottom = 1, right = 1;
    static Rect fromCorners(int row1, int col1, int row2, int col2);
    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
    bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
    bool intersects(const Rect& other) const;
    bool operator==(const Rect&) const = default;
};

enum class BorderLine : quint8 { None, Thin, Medium, Thick, Hair, Dashed, Dotted, Double, MediumDashed };
enum class HAlign : quint8 { General, Left, Center, Right };
enum class VAlign : quint8 { Bottom, Top, Center };

struct Edge {
    BorderLine line = BorderLine::None;
    int color = kAutomatic; // 0xRRGGBB
    bool operator==(const Edge&) const = default;
};

struct Font {
    QString name;    // empty: the workbook's default font
    double size = 0; // points; 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = kAutomatic; // 0xRRGGBB
    bool operator==(const Font&) const = default;
};

struct CellStyle {
    enum Side { Left, Top, Right, Bottom };
    Font font;
    int fill = kAutomatic; // solid fill 0xRRGGBB
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    QString numberFormat; // empty: General (dates get the Russian short form when written)
    Edge edges[4];
    bool operator==(const CellStyle&) const = default;
};

// A run of a rich text: text in one font.
struct TextRun {
    QString text;
    Font font;
};
using RichText = std::vector<TextRun>;

// A formula, as typed after the "=" sign.
struct Formula {
    QString text;
    bool operator==(const Formula&) const = default;
};

// What a cell holds. Texts are always texts: a text beginning with "=" is never turned into a formula.
using CellContent =
    std::variant<std::monostate, QString, qint64, double, QDate, QDateTime, Formula, std::shared_ptr<const RichText>>;

struct Cell {
    CellContent content;
    int style = 0; // index into the sheet's style table; 0 is the default style
};

struct Picture {
    int row = 1, col = 1; // the cell of its top left corner
    QByteArray png;       // the picture itself, kept so the source file may go before the workbook is written
    double scale = 1.0;
    int xOffset = 0, yOffset = 0; // pixels from the cell's top left corner
};

struct PageSetup {
    bool landscape = false;
    bool fitToWidth = false;                       // print scaled to one page wide
    bool fitToPage = false;                        // print scaled to one page
    std::optional<std::pair<int, int>> repeatRows; // rows printed at the top of every page
};

class SheetModel {
public:
    SheetModel();

    QString name;
    PageSetup page;
    std::optional<std::pair<int, int>> frozenAt; // top left cell of the scrolling part (row, column)
    std::optional<Rect> selection;

    // Cells. cell() creates the cell (in its column's style); find() returns nullptr for a cell never touched.
    Cell& cell(int row, int col);
    const Cell* find(int row, int col) const;
    void setContent(const Rect& area, const CellContent& content);
    int rowCount() const { return int(rows_.size()); }
    const std::vector<Cell>& row(int row) const { return rows_[size_t(row - 1)]; } // 1 <= row <= rowCount()

    // Styles: every cell of the area gets its style changed by `change` (a callable taking CellStyle&). Cells that
    // share a style share the changed one too, so a large range costs one style look-up per distinct style.
    // An area of whole columns changes the columns' own styles and the cells they already hold, so formatting the
    // whole sheet costs as much as the cells written. Any other area may bring at most kMaxRangeCells cells into
    // being: beyond that it throws SpreadsheetError.
    template <class Change>
    void restyle(const Rect& area, Change change);
    int styleId(const CellStyle& style);
    const CellStyle& style(int id) const { return styles_[size_t(id)]; }
    int styleCount() const { return int(styles_.size()); }
    // The style a column gives its cells that were never written (0 unless whole columns were formatted).
    int columnStyle(int col) const { return size_t(col) <= columnStyles_.size() ? columnStyles_[size_t(col - 1)] : 0; }
    int styledColumns() const { return int(columnStyles_.size()); } // columns beyond have style 0
    // Borders: the outline of the area; the lines between its columns (vertical) or rows; every edge of every cell.
    void frame(const Rect& area, const Edge& edge);
    void innerLines(const Rect& area, bool vertical, const Edge& edge);
    void grid(const Rect& area, const Edge& edge);

    // Merged areas never overlap: a new area replaces those it meets. A single cell is not merged. The spreadsheet
    // programs keep every cell of a merged area: one of more than kMaxRangeCells cells throws SpreadsheetError.
    void merge(const Rect& area);
    const std::vector<Rect>& merges() const { return merges_; }

    void setColumnWidth(int col, double characters);
    void setRowHeight(int row, double points);
    double columnWidth(int col) const;
    double rowHeight(int row) const;
    const std::map<int, double>& columnWidths() const { return columnWidths_; }
    const std::map<int, double>& rowHeights() const { return rowHeights_; }
    // Sizes on screen, as the spreadsheet programs lay them out with the default font.
    int columnPixels(int col) const;
    int rowPixels(int row) const;

    void addPicture(Picture picture) { pictures_.push_back(std::move(picture)); }
    const std::vector<Picture>& pictures() const { return pictures_; }

    // Copies the rows of `source` down over the taller `destination` (same columns, same top row), repeating
    // them: contents, styles, merged areas inside the source rows and explicit row heights. Formulas are moved
    // with their rows: a relative row reference advances by the distance copied, an absolute one ($8) stays.
    void fillDown(const Rect& source, const Rect& destination);

private:
    struct StyleHash {
        size_t operator()(const CellStyle& s) const;
    };
    static bool wholeColumns(const Rect& area) { return area.top == 1 && area.bottom == kMaxRows; }
    // Throws SpreadsheetError when the area would bring more than kMaxRangeCells cells into being.
    void requireRoomFor(const Rect& area) const;

    std::vector<std::vector<Cell>> rows_;
    std::vector<int> columnStyles_; // by column - 1; a column past the end has style 0
    std::vector<CellStyle> styles_;
    std::unordered_map<CellStyle, int, StyleHash> styleIds_;
    std::vector<Rect> merges_;
    std::map<int, double> columnWidths_;
    std::map<int, double> rowHeights_;
    std::vector<Picture> pictures_;
};

// A formula with its relative row references moved by `rows` (text in quotes and absolute rows stay).
QString shiftFormulaRows(const QString& formula, int rows);

template <class Change>
void SheetModel::restyle(const Rect& area, Change change)
{
    std::vector<int> changed(styles_.size(), -1); // old style -> new style, for this call
    const auto restyled = [&](int style) {
        const auto old = size_t(style);
        if (old >= changed.size())
            changed.resize(old + 1, -1);
        if (changed[old] < 0) {
            CellStyle s = styles_[old];
            change(s);
            changed[old] = styleId(s);
        }
        return changed[old];
    };
    if (wholeColumns(area)) {
        if (columnStyles_.size() < size_t(area.right))
            columnStyles_.resize(size_t(area.right), 0);
        for (int c = area.left; c <= area.right; ++c)
            columnStyles_[size_t(c - 1)] = restyled(columnStyles_[size_t(c - 1)]);
        for (std::vector<Cell>& cells : rows_)
            for (int c = area.left; c <= area.right && size_t(c) <= cells.size(); ++c)
                cells[size_t(c - 1)].style = restyled(cells[size_t(c - 1)].style);
        return;
    }
    requireRoomFor(area);
    for (int r = area.top; r <= area.bottom; ++r) {
        for (int c = area.left; c <= area.right; ++c) {
            Cell& target = cell(r, c);
            target.style = restyled(target.style);
        }
    }
}

} // namespace dovrel
