#include "AnswerSheet.h"

namespace sarvik {

void AnswerSheet::fill(const QString& answers)
{
    cells_.fill(QChar());
    // The four cells after the last item stay empty whatever the string holds: they never take an answer.
    const int n = std::min<int>(answers.size(), Capacity);
    // A damaged answer leaves its cell empty, to be typed in afresh.
    for (int i = 0; i < n; ++i)
        if (answers[i] == QLatin1Char('+') || answers[i] == QLatin1Char('-'))
            cells_[i] = answers[i];
}

void AnswerSheet::moveTo(int row, int column)
{
    if (row >= 1 && row <= Rows && column >= 1 && column <= Columns) {
        row_ = row;
        column_ = column;
    }
}

bool AnswerSheet::type(QChar key)
{
    QChar answer;
    if (key == QLatin1Char('+') || key == QLatin1Char('1') || key == QLatin1Char('='))
        answer = QLatin1Char('+');
    else if (key == QLatin1Char('-') || key == QLatin1Char('2'))
        answer = QLatin1Char('-');

    QChar& current = cells_[index(row_, column_)];
    current = QChar();
    if (answer.isNull())
        return false;
    if (acceptsInput(row_, column_))
        current = answer;

    if (column_ < Columns) {
        ++column_;
    } else if (row_ < Rows) {
        ++row_;
        column_ = 1;
    } else {
        return true;
    }
    return false;
}

std::optional<QString> AnswerSheet::answers(int count) const
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i >= Rows * Columns || cells_[i].isNull())
            return std::nullopt;
        out += cells_[i];
    }
    return out;
}

} // namespace sarvik
