#pragma once
// The paper answer sheet as the operator types it: 19 rows of 30 answer cells, the cell in row r and column c
// answering item 30 * (r - 1) + c. The sheet has room for 566 items; the last four cells of row 19 take no input.
// Rows and columns are counted from 1, as on the paper (row and column 0 are the printed numbers).
#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace sarvik {

class AnswerSheet {
public:
    static constexpr int Rows = 19;
    static constexpr int Columns = 30;
    static constexpr int Capacity = 566;

    static int itemAt(int row, int column) { return Columns * (row - 1) + column; }
    static bool acceptsInput(int row, int column) { return itemAt(row, column) <= Capacity; }

    QChar cell(int row, int column) const { return cells_[index(row, column)]; }
    // The answers written one per cell in reading order, as far as the string and the sheet's 566 items go; a
    // character other than "+" and "-" (damage) leaves its cell empty.
    void fill(const QString& answers);

    int row() const { return row_; }
    int column() const { return column_; }
    void moveTo(int row, int column);

    // One key typed at the cursor: "+", "1" and "=" write "+", "-" and "2" write "-" (where the cell takes input)
    // and move on, wrapping to the next row; any other key only empties the cell. In the last cell the cursor
    // stays: true then, the caller sounds the beep.
    bool type(QChar key);

    // The answer string of items 1..count, or nothing when one of those cells is empty.
    std::optional<QString> answers(int count) const;

private:
    static int index(int row, int column) { return (row - 1) * Columns + (column - 1); }

    std::array<QChar, Rows * Columns> cells_{};
    int row_ = 1;
    int column_ = 1;
};

} // namespace sarvik
