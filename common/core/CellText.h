#pragma once
#include <QString>

namespace dovrel {

// The most characters a cell of a workbook holds.
inline constexpr qsizetype kMaxCellText = 32767;

// A text as a cell of an .xlsx file stores it, so that every reader shows the text itself:
// - the format writes a character that XML cannot carry (a control character, U+FFFE, U+FFFF) as _xHHHH_, and
//   readers decode any _xHHHH_ they meet: a literal one in the text (a name holding "_x000D_") gets its "_" written
//   as _x005F_, or it would come back as a carriage return;
// - a cell holds at most kMaxCellText characters: a longer text is cut and ends with a mark saying so, and the
//   workbook is still written. `room` is what is left of a cell's characters (the runs of one rich text share it);
//   `cut` tells that the text was cut.
QString cellText(const QString& text, qsizetype room = kMaxCellText, bool* cut = nullptr);

} // namespace dovrel
