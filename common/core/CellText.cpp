/*
 * Turns a text into the form an .xlsx cell stores and cuts it to the room left in the cell. The
 * output is built one character or escape at a time, while the longest beginning that still leaves
 * room for the cut mark is remembered; that beginning plus the mark is returned when the whole
 * does not fit.
 */
#include "CellText.h"

namespace dovrel {

namespace {

bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    // Tab and newline may stand in XML; other C0 controls and the two noncharacters may not.
    return (u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF;
}

// Whether text holds "_xHHHH_" (four hexadecimal digits) at `at`.
bool escapeSequenceAt(const QString& text, qsizetype at)
{
    // Seven characters are needed from `at`: "_", "x", four hex digits, "_".
    if (at + 7 > text.size() || text[at] != QLatin1Char('_') || text[at + 1] != QLatin1Char('x') ||
        text[at + 6] != QLatin1Char('_'))
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const char16_t u = text[i].unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

} // namespace

QString cellText(const QString& text, qsizetype room, bool* cut)
{
    static const QString mark = QStringLiteral("… (текст обрезан)");
    QString out;
    out.reserve(text.size());
    qsizetype fits = 0; // the longest beginning that leaves room for the mark, ending between two characters
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (needsEscape(c))
            out += QString::asprintf("_x%04X_", uint(c.unicode()));
        else if (escapeSequenceAt(text, i))
            out += QStringLiteral("_x005F_");
        else if (c.isHighSurrogate() && i + 1 < text.size())
            out += text.mid(i++, 2);
        else
            out += c;
        // `fits` is taken only after a whole character, pair or escape is appended, so a cut never
        // splits one.
        if (out.size() <= room - mark.size())
            fits = out.size();
    }
    if (cut)
        *cut = out.size() > room;
    if (out.size() <= room)
        return out;
    // When room is below the mark's 17 characters, `fits` stays 0 and only mark.left(room) is
    // returned: room 10 gives the first 10 characters of the mark.
    return out.left(fits) + mark.left(room);
}

} // namespace dovrel
