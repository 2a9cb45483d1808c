/*
 * Turns a SheetModel into a one-sheet .xlsx workbook through libxlsxwriter. writeWorkbook runs a
 * Writer on a temporary file beside the target, and replaces the target with it only after write()
 * returns. Writer::write creates the workbook and worksheet, then sets columns, rows and page
 * layout, then merged areas, then cells row by row, then pictures, and closes. Library formats are
 * made on first use and cached per style, per style and date form, and per run font, so each
 * distinct look yields one format. Every library error code becomes a SpreadsheetError whose
 * message names the user's path.
 */
#include "SheetWriter.h"

#include "CNumericLocale.h"
#include "CellText.h"
#include "Errors.h"
#include "FileReplace.h"
#include "ToExcel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

namespace dovrel {

namespace {

// Maps the library's codes to the phrase shown after the colon of the failure message; a code not
// listed here is shown by its number.
QString libraryError(lxw_error code)
{
    switch (code) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("не хватило памяти");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("файл нельзя создать");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("не удалось создать или прочитать временный файл");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("текст ячейки длиннее 32767 знаков");
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
        return QStringLiteral("недопустимое имя листа");
    default:
        return QStringLiteral("ошибка %1 библиотеки записи").arg(int(code));
    }
}

// libxlsxwriter takes 0 for "no colour"; black has a value of its own.
lxw_color_t toLxwColor(int rgb)
{
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// One library border constant per BorderLine; the return after the switch covers a value outside
// the enum.
uint8_t toLxwBorder(BorderLine line)
{
    switch (line) {
    case BorderLine::None:
        return LXW_BORDER_NONE;
    case BorderLine::Thin:
        return LXW_BORDER_THIN;
    case BorderLine::Medium:
        return LXW_BORDER_MEDIUM;
    case BorderLine::Thick:
        return LXW_BORDER_THICK;
    case BorderLine::Hair:
        return LXW_BORDER_HAIR;
    case BorderLine::Dashed:
        return LXW_BORDER_DASHED;
    case BorderLine::Dotted:
        return LXW_BORDER_DOTTED;
    case BorderLine::Double:
        return LXW_BORDER_DOUBLE;
    case BorderLine::MediumDashed:
        return LXW_BORDER_MEDIUM_DASHED;
    }
    return LXW_BORDER_NONE;
}

// Sets only what differs from the library's defaults: an empty name, a size of 0 or less and a
// kAutomatic colour leave those settings alone, so a default Font changes nothing.
void applyFont(lxw_format* format, const Font& font)
{
    if (!font.name.isEmpty())
        format_set_font_name(format, font.name.toUtf8().constData());
    if (font.size > 0)
        format_set_font_size(format, font.size);
    if (font.bold)
        format_set_bold(format);
    if (font.italic)
        format_set_italic(format);
    if (font.underline)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (font.color != kAutomatic)
        format_set_font_color(format, toLxwColor(font.color));
}

// Writes one sheet once: write() is called a single time per object. workbook_ is non-null only
// while the workbook is open and unclosed, which tells the destructor whether a failure left it
// open.
class Writer {
public:
    // Writes to `file`; messages name `shownPath`, the file the user will look for.
    Writer(const SheetModel& sheet, const QString& file, const QString& shownPath)
        : sheet_(sheet)
        , file_(file)
        , path_(shownPath)
    {}

    void write()
    {
        // encodeName gives the file name in the form the C library's file calls expect.
        const QByteArray file = QFile::encodeName(file_);
        workbook_ = workbook_new(file.constData());
        // workbook_new reports failure only by a null result, so it is shown as a memory failure.
        if (!workbook_)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        const QByteArray name = sheet_.name.toUtf8();
        // The name is checked before the sheet is added, so a bad name yields its own message
        // instead of a null worksheet.
        if (const lxw_error e = workbook_validate_sheet_name(workbook_, name.constData()))
            fail(e);
        worksheet_ = workbook_add_worksheet(workbook_, name.constData());
        if (!worksheet_)
            fail(LXW_ERROR_PARAMETER_VALIDATION);
        // The caches are sized once by style count: one slot per style, and two per style for
        // dates (date only, date with time). For example, style 3 with time uses date slot 3 * 2 +
        // 1 = 7.
        formats_.assign(size_t(sheet_.styleCount()), nullptr);
        dateFormats_.assign(size_t(sheet_.styleCount()) * 2, nullptr);

        // Columns, rows and page setup go first, before any cell is written.
        writeLayout();
        // Merged areas first: libxlsxwriter writes blank cells into them, which the cells below then replace.
        // Only the top left cell of a merged area shows a value; the others keep their formats (borders).
        std::unordered_set<qint64> covered;
        // covered receives every cell of each merge except its top left one. A merge of rows 2 to
        // 3 and columns 1 to 2 adds (2,2), (3,1) and (3,2).
        for (const Rect& m : sheet_.merges()) {
            check(worksheet_merge_range(worksheet_, row(m.top), col(m.left), row(m.bottom), col(m.right), "", nullptr));
            for (int r = m.top; r <= m.bottom; ++r)
                for (int c = m.left; c <= m.right; ++c)
                    if (r != m.top || c != m.left)
                        covered.insert(cellKey(r, c));
        }
        // Rows and columns are 1-based in the model; a row's vector index i is column i + 1.
        for (int r = 1; r <= sheet_.rowCount(); ++r) {
            const std::vector<Cell>& cells = sheet_.row(r);
            for (size_t i = 0; i < cells.size(); ++i) {
                const int c = int(i) + 1;
                // A covered cell keeps only its style: its content is dropped and it is written as
                // a blank. The empty() test skips hashing when the sheet has no merges.
                if (!covered.empty() && covered.contains(cellKey(r, c)))
                    writeBlank(r, c, cells[i].style);
                else
                    writeCell(r, c, cells[i]);
            }
        }
        // Each picture is anchored at its model row and column, scaled by one factor on both axes
        // and shifted by its offsets.
        for (const Picture& p : sheet_.pictures()) {
            lxw_image_options options{};
            options.x_scale = p.scale;
            options.y_scale = p.scale;
            options.x_offset = p.xOffset;
            options.y_offset = p.yOffset;
            options.description = const_cast<char*>("");
            check(worksheet_insert_image_buffer_opt(worksheet_, row(p.row), col(p.col),
                                                    reinterpret_cast<const unsigned char*>(p.png.constData()),
                                                    size_t(p.png.size()), &options));
        }

        // workbook_ is cleared before closing, so that if close fails and fail() throws, the
        // destructor does not close the same workbook a second time.
        lxw_workbook* done = workbook_;
        workbook_ = nullptr;
        if (const lxw_error e = workbook_close(done))
            fail(e);
    }

    ~Writer()
    {
        // A failure part-way: free the library's workbook. Closing writes the file; it is removed by the caller.
        if (workbook_)
            workbook_close(workbook_);
    }

private:
    // Packs the row above the low 16 bits and the column below them: (2, 3) gives 2 * 65536 + 3 =
    // 131075.
    static qint64 cellKey(int r, int c) { return (qint64(r) << 16) | c; }
    // Converts the model's 1-based rows and columns to the library's 0-based ones.
    static lxw_row_t row(int r) { return lxw_row_t(r - 1); }
    static lxw_col_t col(int c) { return lxw_col_t(c - 1); }

    // The message names the shown path in the platform's separators and adds the library's reason.
    [[noreturn]] void fail(lxw_error code)
    {
        throw SpreadsheetError(QStringLiteral("Не удалось записать книгу «%1»: %2.")
                                   .arg(QDir::toNativeSeparators(path_), libraryError(code)));
    }

    void check(lxw_error code)
    {
        if (code != LXW_NO_ERROR)
            fail(code);
    }

    // Applies row heights, paper size, orientation and page fitting, then rows repeated on each
    // printed page, frozen panes and the selection; each optional setting is applied only when the
    // model has it.
    void writeLayout()
    {
        writeColumns();
        for (const auto& [r, height] : sheet_.rowHeights())
            check(worksheet_set_row(worksheet_, row(r), height, nullptr));
        worksheet_set_paper(worksheet_, 9); // A4
        if (sheet_.page.landscape)
            worksheet_set_landscape(worksheet_);
        // Fitting to the page takes precedence over fitting to width; passing 0 pages tall lets
        // the height run over as many pages as needed.
        if (sheet_.page.fitToPage)
            worksheet_fit_to_pages(worksheet_, 1, 1);
        else if (sheet_.page.fitToWidth)
            worksheet_fit_to_pages(worksheet_, 1, 0);
        if (const auto& rows = sheet_.page.repeatRows)
            check(worksheet_repeat_rows(worksheet_, row(rows->first), row(rows->second)));
        if (const auto& at = sheet_.frozenAt)
            worksheet_freeze_panes(worksheet_, row(at->first), col(at->second));
        if (const auto& s = sheet_.selection)
            worksheet_set_selection(worksheet_, row(s->top), col(s->left), row(s->bottom), col(s->right));
    }

    // Columns with a width or a format of their own, in runs of equal settings: a whole sheet formatted at once is
    // one run.
    void writeColumns()
    {
        // The last column to consider is the higher of the last styled column and the highest
        // column with a width. With widths {2: 10, 3: 10} and no column styles, the runs are
        // column 1, which is skipped, and columns 2 to 3, set in one call.
        const std::map<int, double>& widths = sheet_.columnWidths();
        const int last = std::max(sheet_.styledColumns(), widths.empty() ? 0 : widths.rbegin()->first);
        const auto settings = [&](int c) {
            const auto width = widths.find(c);
            return std::pair(width == widths.end() ? std::optional<double>() : width->second, sheet_.columnStyle(c));
        };
        for (int first = 1; first <= last;) {
            const auto s = settings(first);
            int end = first;
            while (end < last && settings(end + 1) == s)
                ++end;
            // A run with neither a width nor a style needs no call; a run with only a style gets
            // the library's default width.
            if (s.first || s.second != 0)
                check(worksheet_set_column(worksheet_, col(first), col(end), s.first.value_or(LXW_DEF_COL_WIDTH),
                                           format(s.second)));
            first = end + 1;
        }
    }

    // The format of a cell. A cell without one takes its column's: a cell of the default style in a formatted
    // column needs a format that says so.
    lxw_format* cellFormat(int c, int styleId, bool date = false, bool withTime = false)
    {
        // A date always needs its format, and so does any style other than the default. A
        // default-style cell needs plainFormat_ only in a styled column; otherwise it would take
        // the column's format. plainFormat_ is an empty format, created once.
        if (styleId != 0 || date || sheet_.columnStyle(c) == 0)
            return format(styleId, date, withTime);
        if (!plainFormat_ && !(plainFormat_ = workbook_add_format(workbook_)))
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return plainFormat_;
    }

    // Returns null for the default style outside dates, so the library applies no format.
    // Otherwise it builds the style's format once and caches it.
    lxw_format* format(int styleId, bool date = false, bool withTime = false)
    {
        if (styleId == 0 && !date)
            return nullptr;
        // A reference into the cache slot, so that the assignment below also fills the cache.
        lxw_format*& cached = date ? dateFormats_[size_t(styleId) * 2 + (withTime ? 1 : 0)] : formats_[size_t(styleId)];
        if (cached)
            return cached;
        const CellStyle& s = sheet_.style(styleId);
        cached = workbook_add_format(workbook_);
        if (!cached)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        applyFont(cached, s.font);
        // A background colour shows only with a fill pattern, hence the solid pattern set first.
        if (s.fill != kAutomatic) {
            format_set_pattern(cached, LXW_PATTERN_SOLID);
            format_set_bg_color(cached, toLxwColor(s.fill));
        }
        // General and Bottom are the library's defaults, so they need no call.
        switch (s.hAlign) {
        case HAlign::General:
            break;
        case HAlign::Left:
            format_set_align(cached, LXW_ALIGN_LEFT);
            break;
        case HAlign::Center:
            format_set_align(cached, LXW_ALIGN_CENTER);
            break;
        case HAlign::Right:
            format_set_align(cached, LXW_ALIGN_RIGHT);
            break;
        }
        switch (s.vAlign) {
        case VAlign::Bottom:
            break;
        case VAlign::Top:
            format_set_align(cached, LXW_ALIGN_VERTICAL_TOP);
            break;
        case VAlign::Center:
            format_set_align(cached, LXW_ALIGN_VERTICAL_CENTER);
            break;
        }
        if (s.wrap)
            format_set_text_wrap(cached);
        // A date whose style has no number format of its own gets the day.month.year form, with
        // hours and minutes for date-times; a style's own number format is kept for dates too.
        QString numberFormat = s.numberFormat;
        if (date && numberFormat.isEmpty())
            numberFormat = withTime ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy");
        if (!numberFormat.isEmpty())
            format_set_num_format(cached, numberFormat.toUtf8().constData());
        using Setter = void (*)(lxw_format*, uint8_t);
        using ColorSetter = void (*)(lxw_format*, lxw_color_t);
        // Index i of s.edges is in the order left, top, right, bottom, matching both setter
        // arrays. A side with no line gets no colour either.
        const Setter sides[4] = {format_set_left, format_set_top, format_set_right, format_set_bottom};
        const ColorSetter colors[4] = {format_set_left_color, format_set_top_color, format_set_right_color,
                                       format_set_bottom_color};
        for (int i = 0; i < 4; ++i) {
            if (s.edges[i].line == BorderLine::None)
                continue;
            sides[i](cached, toLxwBorder(s.edges[i].line));
            if (s.edges[i].color != kAutomatic)
                colors[i](cached, toLxwColor(s.edges[i].color));
        }
        return cached;
    }

    // A run in the default font returns null and so uses the cell's defaults. Other fonts are
    // found by equality in a linear list and get one format each.
    lxw_format* fontFormat(const Font& font)
    {
        if (font == Font{})
            return nullptr;
        for (const auto& [known, f] : fontFormats_)
            if (known == font)
                return f;
        lxw_format* f = workbook_add_format(workbook_);
        if (!f)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        applyFont(f, font);
        fontFormats_.emplace_back(font, f);
        return f;
    }

    // With no valid time, the time stays 00:00:00. Milliseconds become a fraction of a second: 12
    // s and 345 ms give 12.345.
    static lxw_datetime toLxw(const QDate& d, const QTime& t = {})
    {
        lxw_datetime v{};
        v.year = d.year();
        v.month = d.month();
        v.day = d.day();
        if (t.isValid()) {
            v.hour = t.hour();
            v.min = t.minute();
            v.sec = t.second() + t.msec() / 1000.0;
        }
        return v;
    }

    // Dates the format cannot hold (before 1900) are written as the text the user would read.
    static bool representable(const QDate& d) { return d.isValid() && d.year() >= 1900 && d.year() <= 9999; }

    // Empty text is written as a blank, so it follows the blank rule. Other text passes through
    // cellText before it is converted to UTF-8.
    void writeString(int r, int c, const QString& text, int style)
    {
        if (text.isEmpty()) {
            writeBlank(r, c, style);
            return;
        }
        check(worksheet_write_string(worksheet_, row(r), col(c), cellText(text).toUtf8().constData(),
                                     cellFormat(c, style)));
    }

    void writeBlank(int r, int c, int style)
    {
        // An empty cell in its column's style needs no entry: the column shows it.
        if (style != sheet_.columnStyle(c))
            check(worksheet_write_blank(worksheet_, row(r), col(c), cellFormat(c, style)));
    }

    // Dispatches on the content's type. Integers are written as doubles. An invalid date or
    // date-time becomes a blank. One outside the years 1900 to 9999 becomes text in day.month.year
    // form. A formula's text is passed as it stands.
    void writeCell(int r, int c, const Cell& cell)
    {
        const CellContent& v = cell.content;
        if (std::holds_alternative<std::monostate>(v)) {
            writeBlank(r, c, cell.style);
        } else if (const auto* text = std::get_if<QString>(&v)) {
            writeString(r, c, *text, cell.style);
        } else if (const auto* whole = std::get_if<qint64>(&v)) {
            check(worksheet_write_number(worksheet_, row(r), col(c), double(*whole), cellFormat(c, cell.style)));
        } else if (const auto* real = std::get_if<double>(&v)) {
            // A NaN or infinity cannot be stored, so the write stops with a message naming the
            // cell by its column letters and row.
            if (!std::isfinite(*real))
                throw SpreadsheetError(
                    QStringLiteral("Значение ячейки %1%2 не является числом.").arg(columnLetters(c)).arg(r));
            check(worksheet_write_number(worksheet_, row(r), col(c), *real, cellFormat(c, cell.style)));
        } else if (const auto* date = std::get_if<QDate>(&v)) {
            if (!date->isValid()) {
                writeBlank(r, c, cell.style);
            } else if (!representable(*date)) {
                writeString(r, c, date->toString(QStringLiteral("dd.MM.yyyy")), cell.style);
            } else {
                lxw_datetime d = toLxw(*date);
                check(worksheet_write_datetime(worksheet_, row(r), col(c), &d, cellFormat(c, cell.style, true, false)));
            }
        } else if (const auto* moment = std::get_if<QDateTime>(&v)) {
            if (!moment->isValid()) {
                writeBlank(r, c, cell.style);
            } else if (!representable(moment->date())) {
                writeString(r, c, moment->toString(QStringLiteral("dd.MM.yyyy HH:mm")), cell.style);
            } else {
                lxw_datetime d = toLxw(moment->date(), moment->time());
                check(worksheet_write_datetime(worksheet_, row(r), col(c), &d, cellFormat(c, cell.style, true, true)));
            }
        } else if (const auto* formula = std::get_if<Formula>(&v)) {
            check(worksheet_write_formula(worksheet_, row(r), col(c), formula->text.toUtf8().constData(),
                                          cellFormat(c, cell.style)));
        } else if (const auto* rich = std::get_if<std::shared_ptr<const RichText>>(&v)) {
            writeRich(r, c, **rich, cell.style);
        }
    }

    // Builds the library's rich string from the runs. Runs with text share one cell-sized budget
    // and are cut to what is left. Writing stops after a cut run or when the budget is used up.
    void writeRich(int r, int c, const RichText& runs, int style)
    {
        // texts owns the UTF-8 bytes the tuples point to until the write; both are reserved for
        // all runs up front.
        std::vector<QByteArray> texts;
        std::vector<lxw_rich_string_tuple> tuples;
        texts.reserve(runs.size());
        tuples.reserve(runs.size());
        // Each run may use only what earlier runs left. If room is 10 and the first run keeps 7
        // characters, the second is given a room of 3.
        qsizetype room = kMaxCellText; // the runs share the cell's characters
        for (const TextRun& run : runs) {
            if (run.text.isEmpty())
                continue; // the format has no empty runs
            bool cut = false;
            const QString text = cellText(run.text, room, &cut);
            room -= text.size();
            texts.push_back(text.toUtf8());
            tuples.push_back(lxw_rich_string_tuple{fontFormat(run.font), const_cast<char*>(texts.back().constData())});
            if (cut || room == 0)
                break;
        }
        // Only empty runs, or none at all: the cell is written as a blank in its style.
        if (tuples.empty()) {
            writeBlank(r, c, style);
            return;
        }
        // The library takes a null-terminated array of pointers to the tuples.
        std::vector<lxw_rich_string_tuple*> pointers;
        for (lxw_rich_string_tuple& t : tuples)
            pointers.push_back(&t);
        pointers.push_back(nullptr);
        check(worksheet_write_rich_string(worksheet_, row(r), col(c), pointers.data(), cellFormat(c, style)));
    }

    // libxlsxwriter prints the numbers of the XML (widths, margins, values) with the C library, which follows the
    // user's locale: under a Russian one "0,7" would make the file invalid. First member, so it is in force from
    // the first call of the library to the last, the closing in the destructor included.
    CNumericLocale cNumbers_;
    const SheetModel& sheet_;
    QString file_;
    QString path_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* worksheet_ = nullptr;
    std::vector<lxw_format*> formats_;     // by style
    std::vector<lxw_format*> dateFormats_; // by style, with the default date forms
    // One format per distinct run font, searched linearly by fontFormat.
    std::vector<std::pair<Font, lxw_format*>> fontFormats_;
    lxw_format* plainFormat_ = nullptr; // the default style, where a column has another
};

} // namespace

// The partial file is named after the target with a leading dot and a .part suffix, in the same
// directory: /x/out.xlsx is written first as /x/.out.xlsx.part.
void writeWorkbook(const SheetModel& sheet, const QString& path)
{
    const QFileInfo target(path);
    const QString partial = target.absoluteDir().filePath(QStringLiteral(".%1.part").arg(target.fileName()));
    try {
        // The temporary Writer is destroyed while the exception unwinds, before the handler runs,
        // so a workbook left open is closed before the partial file is removed.
        Writer(sheet, partial, path).write();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    QString why;
    // If replacing the target fails, the partial file is removed and the message adds the reason
    // replaceFile gives.
    if (!replaceFile(partial, path, &why)) {
        QFile::remove(partial);
        throw SpreadsheetError(
            QStringLiteral("Не удалось записать книгу «%1»: %2.").arg(QDir::toNativeSeparators(path), why));
    }
}

} // namespace dovrel
