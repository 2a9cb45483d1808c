/*
 * Implements a spreadsheet-automation interface over an in-memory SheetModel that is finally
 * written as an .xlsx file. Range setters take automation-style numeric codes (colour indexes,
 * line styles, weights, alignments), check them, turn them into model styles, and throw
 * SpreadsheetError on any value they do not handle. ToExcel keeps its state in Impl: connect()
 * comes first, then at most one addWorkbook() or addBlankWorkbook() per connection, after which
 * worksheet(), run(), visible() and saveAs() all work on that one sheet. Template macros place
 * either a rich text, one paragraph per row, or a scaled picture into their area. visible() writes
 * the workbook into a new temporary folder, opens it in a viewer, and removes such folders once
 * they are a day old.
 */
#include "ToExcel.h"

#include "Clock.h"
#include "ProgramFolder.h"
#include "SheetModel.h"
#include "SheetTemplate.h"
#include "SheetWriter.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace dovrel {

namespace {

// The spreadsheet programs' standard palette of colour indexes 1..56, as 0xRRGGBB.
constexpr int kPalette[56] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                              0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
                              0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
                              0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
                              0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
                              0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
                              0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Marked noreturn so paletteColor() and the default branch of borderLine() can end without
// returning a value.
[[noreturn]] void unsupported(const QString& what, int value)
{
    throw SpreadsheetError(QStringLiteral("Неподдерживаемое значение %1: %2.").arg(what).arg(value));
}

// A colour index: a palette colour, or kAutomatic for "automatic" and "none".
int paletteColor(int index, const QString& what)
{
    // Both special indexes give the same kAutomatic, so later code cannot tell "automatic" from
    // "none".
    if (index == xl::ColorIndexAutomatic || index == xl::ColorIndexNone)
        return kAutomatic;
    // Indexes are 1-based, so index 3 reads kPalette[2].
    if (index < 1 || index > 56)
        unsupported(what, index);
    return kPalette[index - 1];
}

BorderLine borderLine(int lineStyle, int weight)
{
    // Codes that xl does not name are local constants, compared with the caller's numbers as they
    // are.
    constexpr int Dash = -4115, Dot = -4118, Double = -4119, Hairline = 1, Thick = 4;
    // LineNone is the only style that skips the weight check; any other style with an unknown
    // weight throws, even a dotted or double line whose weight is then ignored.
    if (lineStyle == xl::LineNone)
        return BorderLine::None;
    if (weight != Hairline && weight != xl::WeightThin && weight != xl::WeightMedium && weight != Thick)
        unsupported(QStringLiteral("толщины линии"), weight);
    switch (lineStyle) {
    case xl::LineContinuous:
        // A continuous line has a separate kind for each of the four accepted weights.
        return weight == Hairline           ? BorderLine::Hair
               : weight == xl::WeightThin   ? BorderLine::Thin
               : weight == xl::WeightMedium ? BorderLine::Medium
                                            : BorderLine::Thick;
    case Dash:
        // Dashed lines come in two thicknesses: medium or thick weight gives MediumDashed,
        // hairline or thin gives Dashed.
        return weight == xl::WeightMedium || weight == Thick ? BorderLine::MediumDashed : BorderLine::Dashed;
    case Dot:
        return BorderLine::Dotted;
    case Double:
        return BorderLine::Double;
    default:
        // unsupported() throws, so control never reaches the end of the function.
        unsupported(QStringLiteral("вида линии"), lineStyle);
    }
}

Rect rectOf(const Range& range)
{
    return Rect{range.top(), range.left(), range.bottom(), range.right()};
}

CellContent toContent(const CellValue& value)
{
    // The generic lambda converts whichever alternative the CellValue holds; this compiles only
    // while every alternative of CellValue also converts to CellContent.
    return std::visit([](const auto& v) -> CellContent { return v; }, value);
}

QString address(int row, int col)
{
    // Row 5, column 28 gives "AB5".
    return columnLetters(col) + QString::number(row);
}

// --- AddText: a rich text, one paragraph per row.

Font runFont(const QTextCharFormat& format)
{
    Font font;
    // A run with no point size of its own gets 10 points.
    font.size = format.fontPointSize() > 0 ? format.fontPointSize() : 10;
    // DemiBold and every heavier weight count as bold.
    font.bold = format.fontWeight() >= QFont::DemiBold;
    font.italic = format.fontItalic();
    font.underline = format.fontUnderline();
    // The colour is set only when the run has a foreground brush, and its alpha is masked off;
    // otherwise the Font keeps its default colour.
    if (format.foreground().style() != Qt::NoBrush)
        font.color = int(format.foreground().color().rgb() & 0xFFFFFF);
    return font;
}

// The height a wrapped paragraph needs in a box `boxPixels` wide. The spreadsheet programs do not fit the height
// of merged cells themselves, so it is estimated: an average letter is about half the font size wide.
double paragraphHeight(const RichText& runs, int boxPixels)
{
    double lines = 0;
    double largest = 0;
    double linePixels = 0;
    // Width available for letters: the box minus 8 pixels, never less than 20.
    const double usable = std::max(boxPixels - 8, 20);
    const auto endLine = [&] {
        lines += std::max(1.0, std::ceil(linePixels / usable));
        linePixels = 0;
    };
    for (const TextRun& run : runs) {
        largest = std::max(largest, run.font.size);
        // Points become pixels at 96/72, then a letter is taken as 0.56 of that for bold and 0.52
        // otherwise.
        const double letter = run.font.size * 96.0 / 72.0 * (run.font.bold ? 0.56 : 0.52);
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // Each '\n' inside a run closes the line so far, and the text after it starts a new
            // one.
            if (i > 0)
                endLine();
            linePixels += letter * pieces[i].size();
        }
    }
    // The last line is always counted, so even an empty paragraph is one line high.
    endLine();
    return std::ceil(lines * largest * 1.3 + 3);
}

RichText paragraphRuns(const QTextBlock& block)
{
    RichText runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Invalid and empty fragments add nothing.
        if (!fragment.isValid() || fragment.text().isEmpty())
            continue;
        QString text = fragment.text();
        // A line separator within a paragraph becomes '\n' so that paragraphHeight() counts it as
        // a new line.
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        const Font font = runFont(fragment.charFormat());
        // Neighbouring fragments whose formats differ only in what runFont() ignores give equal
        // fonts and are joined into one run.
        if (!runs.empty() && runs.back().font == font)
            runs.back().text += text;
        else
            runs.push_back(TextRun{text, font});
    }
    return runs;
}

void placeText(SheetModel& sheet, const Rect& area, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(QStringLiteral("Не удалось прочитать текст «%1».").arg(QDir::toNativeSeparators(path)));
    // The file is always decoded as UTF-8.
    const QString text = QString::fromUtf8(file.readAll());
    QTextDocument document;
    // Qt::mightBeRichText() decides by a quick look at the text whether it is read as HTML or as
    // plain text.
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);

    // The summed width of the area's columns is the box width for every paragraph's height
    // estimate.
    int boxPixels = 0;
    for (int c = area.left; c <= area.right; ++c)
        boxPixels += sheet.columnPixels(c);
    int row = area.top;
    // Each paragraph takes the next row from area.top down; rows go on past area.bottom, and only
    // the sheet's last row stops them.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++row) {
        if (row > kMaxRows)
            throw SpreadsheetError(QStringLiteral("Текст «%1» не помещается на лист.").arg(path));
        const Rect line{row, area.left, row, area.right};
        const RichText runs = paragraphRuns(block);
        const Qt::Alignment alignment = block.blockFormat().alignment();
        // Centre is tested before right; justified and every other alignment become Left.
        const HAlign hAlign = alignment & Qt::AlignHCenter ? HAlign::Center
                              : alignment & Qt::AlignRight ? HAlign::Right
                                                           : HAlign::Left;
        // The first run's font becomes the cell style's font, so a paragraph with a single run can
        // be stored as plain text and still look the same.
        const Font first = runs.empty() ? Font{} : runs.front().font;
        sheet.restyle(line, [&](CellStyle& s) {
            s.wrap = true;
            s.vAlign = VAlign::Top;
            s.hAlign = hAlign;
            s.font = first;
        });
        sheet.merge(line);
        Cell& cell = sheet.cell(row, area.left);
        // An empty paragraph clears the cell and leaves its row height unchanged.
        if (runs.empty())
            cell.content = std::monostate{};
        else if (runs.size() == 1)
            cell.content = runs.front().text; // in the cell's own font
        else
            cell.content = std::make_shared<const RichText>(runs);
        if (!runs.empty())
            sheet.setRowHeight(row, std::max(kDefaultRowHeight, paragraphHeight(runs, boxPixels)));
    }
}

// --- AddPict1: a picture scaled down to fit the area, centred across it.

void placePicture(SheetModel& sheet, const Rect& area, const QString& path)
{
    QImageReader reader(path);
    // Any image format QImageReader can read is accepted; it is always stored re-encoded as PNG.
    QImage image = reader.read();
    if (image.isNull())
        throw SpreadsheetError(
            QStringLiteral("Не удалось прочитать рисунок «%1».").arg(QDir::toNativeSeparators(path)));
    // 96 dots per inch: the spreadsheet programs then show the picture pixel for pixel at scale 1.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failure to encode gets the same message as a failure to read.
    if (!image.save(&buffer, "PNG"))
        throw SpreadsheetError(
            QStringLiteral("Не удалось прочитать рисунок «%1».").arg(QDir::toNativeSeparators(path)));

    int width = 0, height = 0;
    for (int c = area.left; c <= area.right; ++c)
        width += sheet.columnPixels(c);
    for (int r = area.top; r <= area.bottom; ++r)
        height += sheet.rowPixels(r);
    // Pictures are only ever shrunk. Example: a 400 × 300 area and an 800 × 400 picture give scale
    // min(1, 0.5, 0.75) = 0.5; a 200 × 100 picture keeps scale 1.
    const double scale = std::min({1.0, double(width) / image.width(), double(height) / image.height()});
    // Half the spare width: the 200-pixel picture in the 400-pixel area gets an offset of 100.
    const int xOffset = int((width - image.width() * scale) / 2);
    // The picture sits at the area's top edge; the horizontal offset is never negative.
    sheet.addPicture(Picture{area.top, area.left, png, scale, std::max(0, xOffset), 0});
}

// --- Visible: a file the user can find by its name, opened by the spreadsheet program.

QString fileTitle(const QString& title)
{
    QString name = title;
    // Characters Windows forbids in file names, and control characters, each become "_".
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1F]"));
    name.replace(forbidden, QStringLiteral("_"));
    // Runs of whitespace collapse to one space, then the name is cut to 100 characters.
    name = name.simplified().left(100);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // A title that leaves nothing, such as "...", gives the name «Книга».
    return name.isEmpty() ? QStringLiteral("Книга") : name;
}

void openInViewer(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The viewer command is read from Dovrel.ini, located by dataPath().
    QSettings ini(dataPath(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
    // Section "General" holds the keys without a group; a command with commas reads as a list.
    const QVariant setting = ini.value(QStringLiteral("SpreadsheetViewer"));
    // QSettings reads an unquoted value with commas as a string list; joining with commas gives
    // back the command as written.
    const QString command = (setting.typeId() == QMetaType::QStringList ? setting.toStringList().join(QLatin1Char(','))
                                                                        : setting.toString())
                                .trimmed();
    bool opened = false;
    if (!command.isEmpty()) {
        // The command is split like a command line, quotes included; its first word is the
        // program.
        QStringList arguments = QProcess::splitCommand(command);
        const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
        arguments << shown; // one argument, never through a shell
        // Started detached, so the viewer outlives this call; an empty program counts as a
        // failure.
        opened = !program.isEmpty() && QProcess::startDetached(program, arguments);
    } else {
        // With no command set, the system's default handler for the file is used.
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    // The file has already been written, so the message gives its path.
    if (!opened)
        throw SpreadsheetError(QStringLiteral("Не удалось открыть книгу в программе просмотра таблиц.\n"
                                              "Книга сохранена в файле:\n%1")
                                   .arg(shown));
}

// --- Export folders: made by visible(), removed a day later.

const QString kExportFolderPattern = QStringLiteral("Dovrel-XXXXXX");

// Whether an entry of the temporary folder is one of this user's export folders: the name QTemporaryDir gives the
// pattern, a real folder (not a link to one), owned by the user.
bool isOwnExportFolder(const QFileInfo& entry)
{
    // QTemporaryDir fills the six X of the pattern with letters and digits.
    static const QRegularExpression name(QStringLiteral("^Dovrel-[A-Za-z0-9]{6}$"));
    // Links and plain files are refused, so removal never follows a link into another folder.
    if (!name.match(entry.fileName()).hasMatch() || entry.isSymLink() || !entry.isDir())
        return false;
#if defined(Q_OS_UNIX)
    // On Unix only folders owned by the current user are taken.
    return entry.ownerId() == ::getuid();
#else
    return true; // the temporary folder is the user's own
#endif
}

// Removes the files of the folder and the folder itself; a folder holding a folder is left as it is.
bool removeExportFolder(const QString& path)
{
    // Hidden and system entries are listed too, so that removing them all lets rmdir succeed.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Any real subfolder stops the removal before a single file is deleted.
    for (const QFileInfo& e : entries)
        if (e.isDir() && !e.isSymLink())
            return false;
    // Failures are not checked here; a file left behind makes rmdir fail and the function return
    // false.
    for (const QFileInfo& e : entries)
        QFile::remove(e.filePath()); // a link goes, not what it points at
    return QDir().rmdir(path);
}

} // namespace

int removeOldExportFolders(const QString& tempFolder)
{
    // An empty argument means the system temporary folder.
    const QDir folder(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder);
    // Age is judged by last modification against now() minus one day.
    const QDateTime dayAgo = now().addDays(-1);
    int removed = 0;
    // The wildcard is broad; isOwnExportFolder() applies the exact name and ownership checks.
    for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("Dovrel-*")},
                                                       QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (isOwnExportFolder(entry) && entry.lastModified() < dayAgo && removeExportFolder(entry.filePath()))
            ++removed;
    return removed;
}

// --- Addresses

std::pair<int, int> parseA1(const QString& text)
{
    // Accepts optional $ signs, one to three letters and one to seven digits, after trimming
    // surrounding whitespace.
    static const QRegularExpression pattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const auto m = pattern.match(text.trimmed());
    if (m.hasMatch()) {
        int col = 0;
        // Letters are read in base 26 with A as 1: "AB" is 1 × 26 + 2 = 28.
        for (const QChar ch : m.captured(1).toUpper())
            col = col * 26 + (ch.unicode() - 'A' + 1);
        const int row = m.captured(2).toInt();
        // Both limits are checked here: "ZZZ" is 18278, and a column past kMaxColumns or row 0
        // reaches the same error as a text that does not match.
        if (row >= 1 && row <= kMaxRows && col <= kMaxColumns)
            return {row, col};
    }
    throw SpreadsheetError(QStringLiteral("Неверный адрес ячейки «%1».").arg(text));
}

QString columnLetters(int column)
{
    QString letters;
    // Bijective base 26: 28 gives (27 % 26) = 1, "B", then c = 27 / 26 = 1, "A", so "AB"; zero or
    // less gives an empty string.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters;
}

// --- Range

Range::Range(SheetModel& sheet, int row1, int col1, int row2, int col2)
    : sheet_(&sheet)
{
    // Both corners are checked before the rectangle is built, so an invalid range never exists.
    for (const auto& [row, col] : {std::pair{row1, col1}, std::pair{row2, col2}})
        if (row < 1 || row > kMaxRows || col < 1 || col > kMaxColumns)
            throw SpreadsheetError(QStringLiteral("Неверный адрес ячейки: строка %1, столбец %2.").arg(row).arg(col));
    const Rect r = Rect::fromCorners(row1, col1, row2, col2);
    top_ = r.top;
    left_ = r.left;
    bottom_ = r.bottom;
    right_ = r.right;
}

void Range::setValue(const CellValue& value)
{
    // The one value goes into every cell of the range.
    sheet_->setContent(rectOf(*this), toContent(value));
}

void Range::setValues(const CellBlock& block)
{
    const Rect area = rectOf(*this);
    const auto tooLarge = [&] {
        throw SpreadsheetError(QStringLiteral("Значения не помещаются в диапазон %1:%2.")
                                   .arg(address(top_, left_), address(bottom_, right_)));
    };
    // All size checks happen before any cell is written, so a block that does not fit changes
    // nothing.
    if (block.size() > size_t(area.rows()))
        tooLarge();
    for (const CellRow& row : block)
        if (row.size() > size_t(area.columns()))
            tooLarge();
    // Rows may be shorter than the range; cells beyond a row's end, or below the last row, keep
    // their content.
    for (size_t i = 0; i < block.size(); ++i)
        for (size_t j = 0; j < block[i].size(); ++j)
            sheet_->cell(top_ + int(i), left_ + int(j)).content = toContent(block[i][j]);
}

void Range::setFontSize(double points)
{
    // Written as a negation so that NaN is refused as well.
    if (!(points >= 1 && points <= 409))
        throw SpreadsheetError(QStringLiteral("Неподдерживаемый размер шрифта: %1.").arg(points));
    sheet_->restyle(rectOf(*this), [&](CellStyle& s) { s.font.size = points; });
}

void Range::setBold(bool bold)
{
    sheet_->restyle(rectOf(*this), [&](CellStyle& s) { s.font.bold = bold; });
}

void Range::setFontColor(int bgr)
{
    if (bgr < 0 || bgr > 0xFFFFFF)
        unsupported(QStringLiteral("цвета"), bgr);
    // The argument keeps red in its low byte; the bytes are swapped for the model, so 0x0000FF
    // becomes 0xFF0000.
    const int rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    sheet_->restyle(rectOf(*this), [&](CellStyle& s) { s.font.color = rgb; });
}

void Range::setHorizontalAlignment(int alignment)
{
    HAlign a = HAlign::General;
    switch (alignment) {
    case xl::Center:
        a = HAlign::Center;
        break;
    case xl::Left:
        a = HAlign::Left;
        break;
    case xl::Right:
        a = HAlign::Right;
        break;
    case xl::General:
        a = HAlign::General;
        break;
    default:
        // Unknown codes throw before any cell is restyled.
        unsupported(QStringLiteral("выравнивания"), alignment);
    }
    sheet_->restyle(rectOf(*this), [&](CellStyle& s) { s.hAlign = a; });
}

void Range::setNumberFormat(const QString& format)
{
    // "General" is stored as an empty format.
    const QString f = format == QLatin1String("General") ? QString() : format;
    sheet_->restyle(rectOf(*this), [&](CellStyle& s) { s.numberFormat = f; });
}

void Range::setColumnWidth(double characters)
{
    // NaN is refused along with widths outside 0 to 255; the width is set for every column of the
    // range, whatever its rows.
    if (!(characters >= 0 && characters <= 255))
        throw SpreadsheetError(QStringLiteral("Неподдерживаемая ширина столбца: %1.").arg(characters));
    for (int c = left_; c <= right_; ++c)
        sheet_->setColumnWidth(c, characters);
}

void Range::merge()
{
    sheet_->merge(rectOf(*this));
}

void Range::setInteriorColorIndex(int index)
{
    const int fill = paletteColor(index, QStringLiteral("цвета заливки"));
    sheet_->restyle(rectOf(*this), [&](CellStyle& s) { s.fill = fill; });
}

void Range::borderAround(int lineStyle, int weight, int colorIndex)
{
    // Both the line and its colour are checked before any edge is drawn.
    sheet_->frame(rectOf(*this),
                  Edge{borderLine(lineStyle, weight), paletteColor(colorIndex, QStringLiteral("цвета линии"))});
}

void Range::setInnerBorder(int which, int lineStyle, int weight, int colorIndex)
{
    // Only the two inside kinds are accepted; innerLines() gets true for vertical lines and false
    // for horizontal ones.
    if (which != xl::InsideVertical && which != xl::InsideHorizontal)
        unsupported(QStringLiteral("вида границы"), which);
    sheet_->innerLines(rectOf(*this), which == xl::InsideVertical,
                       Edge{borderLine(lineStyle, weight), paletteColor(colorIndex, QStringLiteral("цвета линии"))});
}

void Range::select()
{
    // Only records the rectangle in the model.
    sheet_->selection = rectOf(*this);
}

void Range::autoFill(const Range& destination, int type)
{
    if (type != xl::FillDefault)
        unsupported(QStringLiteral("вида автозаполнения"), type);
    const Rect source = rectOf(*this);
    const Rect target = rectOf(destination);
    // The destination must start at the same cell, span the same columns and reach at least as far
    // down: source A1:C2 can fill A1:C10, but not B1:C10 or A1:C1.
    if (target.top != source.top || target.left != source.left || target.right != source.right ||
        target.bottom < source.bottom)
        throw SpreadsheetError(QStringLiteral("Диапазон %1:%2 нельзя заполнить вниз по образцу %3:%4.")
                                   .arg(address(target.top, target.left), address(target.bottom, target.right),
                                        address(source.top, source.left), address(source.bottom, source.right)));
    sheet_->fillDown(source, target);
}

// --- Worksheet

Worksheet::Worksheet(SheetModel& sheet)
    : sheet_(&sheet)
{}

Range Worksheet::range(const QString& fromA1, const QString& toA1)
{
    // Both addresses are parsed first; Range then checks the corners again.
    const auto [r1, c1] = parseA1(fromA1);
    const auto [r2, c2] = parseA1(toA1);
    return Range(*sheet_, r1, c1, r2, c2);
}

Range Worksheet::range(int row1, int col1, int row2, int col2)
{
    return Range(*sheet_, row1, col1, row2, col2);
}

// --- ToExcel

struct ToExcel::Impl {
    bool connected = false;
    // Owns the model; worksheet points into it, so both are always reset together.
    std::unique_ptr<SheetModel> sheet; // worksheet 1 of workbook 1, once a workbook is added
    std::unique_ptr<Worksheet> worksheet;
    TemplateMacros macros;

    void requireConnection() const
    {
        if (!connected)
            throw SpreadsheetError(QStringLiteral("Нет подключения к книгам: книга не создана."));
    }
    SheetModel& requireWorkbook() const
    {
        requireConnection();
        if (!sheet)
            throw SpreadsheetError(QStringLiteral("Книга не создана."));
        return *sheet;
    }
    void open(std::unique_ptr<SheetModel> model, TemplateMacros offered)
    {
        // A second workbook in one connection is refused, and the model passed in is dropped.
        if (sheet)
            throw SpreadsheetError(QStringLiteral("Книга уже создана: в одном подключении создаётся одна книга."));
        sheet = std::move(model);
        worksheet = std::make_unique<Worksheet>(*sheet);
        macros = std::move(offered);
    }
};

ToExcel::ToExcel()
    : d(std::make_unique<Impl>())
{}

ToExcel::~ToExcel() = default;

void ToExcel::connect()
{
    *d = Impl{};
    // Set after the reset above, so reconnecting always starts with no workbook and no macros.
    d->connected = true;
}

void ToExcel::addWorkbook(const QString& templatePath)
{
    d->requireConnection();
    auto model = std::make_unique<SheetModel>();
    // The template is loaded before Impl is touched, so a failing template leaves the connection
    // as it was.
    TemplateMacros macros = loadTemplate(templatePath, *model);
    d->open(std::move(model), std::move(macros));
}

void ToExcel::addBlankWorkbook()
{
    d->requireConnection();
    auto model = std::make_unique<SheetModel>();
    prepareBlankSheet(*model);
    // A blank workbook has no macros, so run() then always reports a missing macro.
    d->open(std::move(model), {});
}

Worksheet& ToExcel::worksheet()
{
    d->requireWorkbook();
    return *d->worksheet;
}

void ToExcel::run(const QString& macro, const QString& argument)
{
    SheetModel& sheet = d->requireWorkbook();
    // The macro is looked up by its exact name.
    const auto found = d->macros.find(macro);
    if (found == d->macros.end())
        throw SpreadsheetError(QStringLiteral("В книге нет макроса «%1».").arg(macro));
    switch (found->second.kind) {
    case MacroKind::AddPicture:
        placePicture(sheet, found->second.area, argument);
        break;
    case MacroKind::AddText:
        placeText(sheet, found->second.area, argument);
        break;
    }
}

QString ToExcel::visible(const QString& title)
{
    // Without a connection or a workbook this returns an empty path instead of throwing.
    if (!d->connected || !d->sheet)
        return {};
    // Old export folders are cleared before a new one is made.
    removeOldExportFolders();
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(kExportFolderPattern));
    if (!folder.isValid())
        throw SpreadsheetError(
            QStringLiteral("Не удалось создать временную папку для книги: %1.").arg(folder.errorString()));
    folder.setAutoRemove(false); // the spreadsheet program reads the file after this call
    const QString name =
        fileTitle(title) + now().toString(QStringLiteral(" yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".xlsx");
    const QString path = QDir(folder.path()).filePath(name);
    try {
        writeWorkbook(*d->sheet, path);
    } catch (...) {
        // If writing fails the empty folder is removed where possible, and the error is passed on.
        QDir().rmdir(folder.path());
        throw;
    }
    // Read-only, like the unsaved workbook it stands for: saving asks the user for a place of their own.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    // If the viewer cannot be started the file and its folder remain, to be removed a day later.
    openInViewer(path);
    return path;
}

// Resets to a fresh Impl; afterwards every call except connect() throws, and visible() returns an
// empty path.
void ToExcel::disconnect()
{
    *d = Impl{};
}

void ToExcel::saveAs(const QString& path)
{
    // Writes to any path, leaving it writable and opening nothing.
    writeWorkbook(d->requireWorkbook(), path);
}

} // namespace dovrel
