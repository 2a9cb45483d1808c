/*
 * Lays a Report out on the pages of a paged device and paints it. A Layout turns the title, the
 * examinee box, each block and the signature line into a flat list of Slices, each an unsplittable
 * height with a gap and a paint callback. paginate then gives every slice a page and a top.
 * Painting a page draws the head band, each placed slice, then the footer, whose "page N of M"
 * needs the final count. fit builds layouts at shrinking scales until one fits a single page, and
 * renderReport paints the chosen one. Because Layout reads the device's size, setUpPage must be
 * called first.
 */
#include "ReportRender.h"

#include "ProfileChart.h"
#include "ReportLook.h"
#include "WriteError.h"

#include "Clock.h"
#include "RuDate.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

namespace dovrel::report {

namespace {

// Page margins in millimetres: a wider left one for a binder or a hole punch.
constexpr double kMarginLeft = 20;
constexpr double kMarginRight = 15;
constexpr double kMarginTop = 12;
constexpr double kMarginBottom = 12;
// The scales tried, largest first, to keep a report on one page.
constexpr double kScales[] = {1.0, 0.95, 0.9, 0.85, 0.8};

// A piece of a page that is never split: a table row, a chart, one line of text. `gapBefore` is dropped at the top of
// a page; `keepWithNext` keeps it on the page of the slice after it (titles, the first line of a paragraph).
struct Slice {
    // The device units the slice occupies, not counting its gap.
    double height = 0;
    double gapBefore = 0;
    bool keepWithNext = false;
    // Draws the slice with its top at the given y. Callbacks capture the Layout through this, so a
    // slice must not outlive its Layout.
    std::function<void(QPainter&, double top)> paint;
};

QString orDash(const QString& text)
{
    // Blank or whitespace-only text becomes an em dash. Any other text is returned untrimmed.
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

// Keeps references to the report and the device, so both must outlive it. Chart slices also refer
// to their ProfileChart inside the report.
class Layout {
public:
    Layout(const Report& report, const QPaintDevice& device, double scale);

    // Valid only after the constructor has run paginate.
    int pageCount() const { return static_cast<int>(pages_.size()); }
    double scale() const { return look_.scale; }
    void paint(QPainter& painter, int page) const;

private:
    void addTitle();
    void addParticulars();
    void addSectionTitle(const QString& title, double gap);
    void addTable(const Table& table);
    void addChart(const ProfileChart& chart);
    void addText(const TextSection& section);
    void addSignature();
    void addParagraph(const QString& text, int labelLength, const QFont& font, const QColor& colour,
                      Qt::Alignment alignment, double gap, bool heading);
    void paginate();
    void paintBand(QPainter& painter, int page) const;
    void paintFooter(QPainter& painter, int page) const;

    const Report& report_;
    const QPaintDevice& device_;
    Look look_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double left_ = 0;
    double width_ = 0;
    // contentTop_ and contentBottom_ bound the strip every page has for slices, between the head
    // band and the footer.
    double contentTop_ = 0;
    double contentBottom_ = 0;
    double footerHeight_ = 0;
    QDate printDate_;
    std::vector<Slice> slices_;
    // Owns the QTextLayouts that paragraph slices draw from by raw pointer. Each layout lives
    // behind a unique_ptr, so its address stays fixed as the vector grows.
    std::vector<std::unique_ptr<QTextLayout>> texts_;
    // Filled by paginate. The pair gives a slice index and its top in device units.
    std::vector<std::vector<std::pair<int, double>>> pages_; // per page: slice index and its top
};

Layout::Layout(const Report& report, const QPaintDevice& device, double scale)
    : report_(report)
    , device_(device)
    , look_(device, scale)
    , printDate_(report.printDate.isValid() ? report.printDate : today())
{
    pageWidth_ = device.width();
    pageHeight_ = device.height();
    left_ = look_.pageMm(kMarginLeft);
    width_ = pageWidth_ - left_ - look_.pageMm(kMarginRight);

    const QFontMetricsF band(look_.font(9, true), &device);
    // Content starts below the top margin, the band's text line, the 3 pt down to and around its
    // rule, and a 4 mm gap.
    contentTop_ = look_.pageMm(kMarginTop) + band.height() + look_.pt(3) + look_.mm(4);
    const QFontMetricsF footer(look_.font(8), &device);
    const QFontMetricsF notice(look_.font(8.5, true), &device);
    // The footer grows by the notice line when demonstration content is set. paintFooter works
    // down from the same height, so the two must stay in step.
    footerHeight_ = look_.mm(2.5) + footer.height() + (report.demonstrationContent ? notice.height() + look_.pt(2) : 0);
    contentBottom_ = pageHeight_ - look_.pageMm(kMarginBottom) - footerHeight_;

    // Slices are added in reading order, and paginate relies on that order for runs joined by
    // keepWithNext.
    addTitle();
    addParticulars();
    for (const Block& block : report.blocks) {
        if (const auto* table = std::get_if<Table>(&block))
            addTable(*table);
        else if (const auto* chart = std::get_if<ProfileChart>(&block))
            addChart(*chart);
        else if (const auto* text = std::get_if<TextSection>(&block))
            addText(*text);
    }
    if (report.signatureLine)
        addSignature();
    paginate();
}

void Layout::addTitle()
{
    const QFont font = look_.font(15, true);
    const QFontMetricsF m(font, &device_);
    // The title is elided to one line, never wrapped.
    const QString title = m.elidedText(report_.testName, Qt::ElideRight, width_);
    slices_.push_back({m.height(), 0, true, [this, font, title](QPainter& p, double top) {
                           p.setFont(font);
                           p.setPen(kNavy);
                           p.drawText(QRectF(left_, top, width_, QFontMetricsF(font, &device_).height()),
                                      Qt::AlignLeft | Qt::AlignVCenter, title);
                       }});
}

// The examinee in a framed box: ФИО on the first line, sex, age and test date on the second, the group last.
void Layout::addParticulars()
{
    const QFont caption = look_.font(9);
    const QFont value = look_.font(10, true);
    const QFontMetricsF cm(caption, &device_);
    const QFontMetricsF vm(value, &device_);
    const Examinee& e = report_.examinee;
    using Pair = std::pair<QString, QString>;
    // Each inner vector is one line of the box, holding caption and value pairs.
    const std::vector<std::vector<Pair>> rows = {
        {{QStringLiteral("ФИО:"), orDash(e.fio)}},
        {{QStringLiteral("Пол:"), sexWord(e.sex)},
         {QStringLiteral("Возраст:"), e.age > 0 ? QString::number(e.age) : QStringLiteral("—")},
         {QStringLiteral("Дата тестирования:"), orDash(e.testDate)}},
        {{QStringLiteral("Группа:"), orDash(e.group)}},
    };
    const double padX = look_.mm(3);
    const double padY = look_.mm(2);
    const double rowHeight = vm.height() + look_.pt(3);
    // With three rows of height 20 and padY 8, the box is 2 × 8 + 60 = 76 high.
    const double height = 2 * padY + rowHeight * rows.size();
    slices_.push_back(
        {height, look_.mm(3), true, [=, this](QPainter& p, double top) {
             const QRectF box(left_, top, width_, height);
             p.setPen(QPen(kNavy, look_.pt(0.6)));
             p.setBrush(kBoxFill);
             p.drawRect(box);
             p.setBrush(Qt::NoBrush);
             const double inner = width_ - 2 * padX;
             for (std::size_t r = 0; r < rows.size(); ++r) {
                 const double y = top + padY + r * rowHeight;
                 // Each pair gets what it needs and an equal share of the rest.
                 std::vector<double> need;
                 for (const Pair& pair : rows[r])
                     need.push_back(cm.horizontalAdvance(pair.first) + vm.horizontalAdvance(pair.second) +
                                    look_.pt(12));
                 // spare is each pair's share of the leftover inner width. It is negative when the
                 // needs together exceed that width.
                 const double spare =
                     (inner - std::accumulate(need.begin(), need.end(), 0.0)) / static_cast<double>(need.size());
                 double x = left_ + padX;
                 for (std::size_t c = 0; c < rows[r].size(); ++c) {
                     // With inner width 400 and needs 100, 120 and 80, spare is 33.3, giving cells
                     // of 133.3, 153.3 and 113.3. When spare is negative, every cell gets an equal
                     // share of the inner width, and its value is elided.
                     const double cellWidth = spare >= 0 ? need[c] + spare : inner / static_cast<double>(need.size());
                     const double captionWidth = cm.horizontalAdvance(rows[r][c].first) + look_.pt(4);
                     p.setFont(caption);
                     p.setPen(kMuted);
                     p.drawText(QRectF(x, y, captionWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                rows[r][c].first);
                     // The value gets whatever the cell has left after its caption and a 6 pt gap.
                     const double room = cellWidth - captionWidth - look_.pt(6);
                     p.setFont(value);
                     p.setPen(kNavy);
                     p.drawText(QRectF(x + captionWidth, y, room, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                vm.elidedText(rows[r][c].second, Qt::ElideRight, room));
                     x += cellWidth;
                 }
             }
         }});
}

void Layout::addSectionTitle(const QString& title, double gap)
{
    const QFont font = look_.font(10.5, true);
    const QFontMetricsF m(font, &device_);
    const double height = m.height() + look_.pt(2.5);
    slices_.push_back({height, gap, true, [this, font, title, m](QPainter& p, double top) {
                           p.setFont(font);
                           p.setPen(kNavy);
                           p.drawText(QRectF(left_, top, width_, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                      m.elidedText(title, Qt::ElideRight, width_));
                           p.setPen(QPen(kNavy, look_.pt(0.5)));
                           const double y = top + m.height() + look_.pt(0.8);
                           p.drawLine(QPointF(left_, y), QPointF(left_ + width_, y));
                       }});
}

// Column widths: with row titles the first column takes what its texts need; the other columns share the rest
// equally when their widest text fits that share (score grids), else in proportion to their texts; when even the
// texts' own widths do not fit, the wide columns give way and their texts wrap.
std::vector<double> columnWidths(const std::vector<double>& natural, bool rowTitles, double width)
{
    const std::size_t n = natural.size();
    std::vector<double> widths = natural;
    const std::size_t first = rowTitles ? 1 : 0;
    // A single column of either kind takes the whole width. No columns gives an empty result.
    if (n <= first) {
        if (n == 1)
            widths[0] = width;
        return widths;
    }
    const double stub = rowTitles ? natural[0] : 0;
    const double widest = *std::max_element(natural.begin() + first, natural.end());
    // With width 500, a stub of 100 and four other columns, each is offered 100. If the widest of
    // them needs no more than that, all four get exactly 100.
    const double shared = (width - stub) / (n - first);
    if (stub < width && widest <= shared) {
        std::fill(widths.begin() + first, widths.end(), shared);
        return widths;
    }
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    // If all natural widths fit, every column, the stub included, stretches by the same factor.
    // Naturals of 100, 50 and 250 in 500 each grow by 1.25, to 125, 62.5 and 312.5.
    if (total <= width) {
        for (double& w : widths)
            w *= width / total;
        return widths;
    }
    // Narrow columns keep their width; the others share what is left in proportion to their texts.
    std::vector<bool> fixed(n, false);
    for (bool changed = true; changed;) {
        changed = false;
        double room = width;
        double wide = 0;
        for (std::size_t i = 0; i < n; ++i)
            (fixed[i] ? room : wide) += fixed[i] ? -natural[i] : natural[i];
        for (std::size_t i = 0; i < n; ++i) {
            if (fixed[i])
                continue;
            widths[i] = natural[i] * room / wide;
            if (natural[i] <= widths[i]) {
                fixed[i] = true;
                widths[i] = natural[i];
                changed = true;
            }
        }
    }
    return widths;
}

void Layout::addTable(const Table& table)
{
    if (!table.title.isEmpty())
        addSectionTitle(table.title, look_.mm(4.5));
    const QFont header = look_.font(8.5, true);
    const QFont cell = look_.font(9.5, true);
    const QFont rowTitle = look_.font(8.5);
    const double padX = look_.pt(3);
    const double padY = look_.pt(2.5);
    // The column count is the largest of the header and every row.
    qsizetype columns = table.columns.size();
    for (const QStringList& row : table.rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return;

    auto fontOf = [&](int row, qsizetype column) -> const QFont& {
        if (row < 0)
            return header;
        return table.rowTitles && column == 0 ? rowTitle : cell;
    };
    auto textOf = [&](int row, qsizetype column) {
        // QStringList::value returns an empty string past the list's end, which pads ragged rows
        // with empty cells.
        return row < 0 ? table.columns.value(column) : table.rows[row].value(column);
    };
    const int rowCount = static_cast<int>(table.rows.size());
    const bool hasHeader = !table.columns.isEmpty();
    std::vector<double> natural(columns, 0);
    // Row −1 stands for the header, which exists only when column titles are given. Each column's
    // natural width is its widest one-line text in its own font, plus padding and 1 pt.
    for (int r = hasHeader ? -1 : 0; r < rowCount; ++r)
        for (qsizetype c = 0; c < columns; ++c)
            natural[c] = std::max(natural[c], QFontMetricsF(fontOf(r, c), &device_).horizontalAdvance(textOf(r, c)) +
                                                  2 * padX + look_.pt(1));
    const std::vector<double> widths = columnWidths(natural, table.rowTitles, width_);

    // Each row as one slice; all but the last keep with the next, so a table moves to a new page whole and is
    // split between rows only when it is taller than a page.
    for (int r = hasHeader ? -1 : 0; r < rowCount; ++r) {
        double height = 0;
        for (qsizetype c = 0; c < columns; ++c) {
            // A row's height is that of its tallest cell after word wrap at the column's inner
            // width.
            const QRectF bound = QFontMetricsF(fontOf(r, c), &device_)
                                     .boundingRect(QRectF(0, 0, widths[c] - 2 * padX, 1e6),
                                                   Qt::TextWordWrap | Qt::AlignCenter, textOf(r, c));
            height = std::max(height, bound.height());
        }
        height += 2 * padY;
        std::vector<QString> texts;
        std::vector<QFont> fonts;
        for (qsizetype c = 0; c < columns; ++c) {
            texts.push_back(textOf(r, c));
            fonts.push_back(fontOf(r, c));
        }
        const bool titles = table.rowTitles;
        // Only the first row, header or first data row, gets a gap: 3 mm when the table has no
        // title, 1.5 mm under one.
        const double gap = r == (hasHeader ? -1 : 0) ? look_.mm(table.title.isEmpty() ? 3 : 1.5) : 0;
        slices_.push_back(
            {height, gap, r + 1 < rowCount, [=, this](QPainter& p, double top) {
                 double x = left_;
                 for (std::size_t c = 0; c < texts.size(); ++c) {
                     const QRectF box(x, top, widths[c], height);
                     const bool isTitle = titles && c == 0;
                     if (r < 0)
                         p.fillRect(box, kHeaderFill);
                     else if (isTitle)
                         p.fillRect(box, kTitleFill);
                     p.setPen(QPen(kRule, look_.pt(0.5)));
                     p.setBrush(Qt::NoBrush);
                     p.drawRect(box);
                     p.setFont(fonts[c]);
                     p.setPen(r < 0 ? kNavy : kInk);
                     const Qt::Alignment align = (isTitle ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
                     p.drawText(box.adjusted(padX, padY, -padX, -padY), align | Qt::TextWordWrap, texts[c]);
                     x += widths[c];
                 }
             }});
    }
}

void Layout::addChart(const ProfileChart& chart)
{
    // A chart always gets a section title slice, even when its title is empty.
    addSectionTitle(chart.title, look_.mm(4.5));
    const double height = look_.mm(72);
    // The callback keeps a reference to the chart inside the report, so the Report must live until
    // painting ends. The chart is always 72 mm high, scaled.
    slices_.push_back({height, look_.mm(1.5), false, [this, &chart, height](QPainter& p, double top) {
                           paintProfileChart(p, QRectF(left_, top, width_, height), chart, look_);
                       }});
}

// Lines for the psychologist's name and signature under the results.
void Layout::addSignature()
{
    const QFont font = look_.font(9);
    const QFontMetricsF m(font, &device_);
    const double height = m.height() + look_.pt(2);
    // A 12 mm gap goes above the line. The name field runs from the left edge to 58% of the width,
    // and the signature field from 66% to the right edge.
    slices_.push_back({height, look_.mm(12), false, [this, font, m, height](QPainter& p, double top) {
                           p.setFont(font);
                           // Both lines are ruled 1 pt above the slice's bottom, level with the
                           // bottom-aligned captions.
                           const double baseline = top + height - look_.pt(1);
                           auto field = [&](const QString& caption, double from, double to) {
                               const double w = m.horizontalAdvance(caption) + look_.pt(6);
                               p.setPen(kMuted);
                               p.drawText(QRectF(from, top, w, height), Qt::AlignLeft | Qt::AlignBottom, caption);
                               p.setPen(QPen(kRule, look_.pt(0.6)));
                               p.drawLine(QPointF(from + w, baseline), QPointF(to, baseline));
                           };
                           field(QStringLiteral("Психолог:"), left_, left_ + width_ * 0.58);
                           field(QStringLiteral("Подпись:"), left_ + width_ * 0.66, left_ + width_);
                       }});
}

void Layout::addText(const TextSection& section)
{
    if (!section.title.isEmpty())
        addSectionTitle(section.title, look_.mm(4.5));
    const auto& paragraphs = section.paragraphs;
    bool first = true;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& para = paragraphs[i];
        // Only the section's first paragraph gets an extra 1.5 mm on top of its own style's gap.
        const double lead = first ? look_.mm(1.5) : 0;
        first = false;
        switch (para.style) {
        case Paragraph::Style::Heading:
            addParagraph(para.text, 0, look_.font(10, true), kNavy, Qt::AlignLeft, lead + look_.mm(2.5), true);
            break;
        case Paragraph::Style::Subheading:
            addParagraph(para.text, 0, look_.font(9.5, true), kNavy, Qt::AlignLeft, lead + look_.mm(2), true);
            break;
        case Paragraph::Style::Label:
            // Run into the text that follows: "+3+4  The text ...".
            if (i + 1 < paragraphs.size() && paragraphs[i + 1].style == Paragraph::Style::Body &&
                !paragraphs[i + 1].text.trimmed().isEmpty()) {
                // An en space (U+2002) separates the label from the text. labelLength is the
                // label's own length, so only the label is bold and navy.
                addParagraph(para.text + QChar(0x2002) + paragraphs[i + 1].text, para.text.size(), look_.font(9.5),
                             kInk, Qt::AlignLeft, lead + look_.mm(1.2), false);
                // Skips the Body paragraph that was just absorbed.
                ++i;
            } else {
                addParagraph(para.text, para.text.size(), look_.font(9.5), kInk, Qt::AlignLeft, lead + look_.mm(1.2),
                             false);
            }
            break;
        case Paragraph::Style::Body:
            addParagraph(para.text, 0, look_.font(9.5), kInk, Qt::AlignLeft, lead + look_.mm(1.2), false);
            break;
        }
    }
}

// One paragraph as slices of one line each. A heading keeps with what follows; a paragraph of text keeps its first
// two lines and its last two together, so no line stands alone at the foot or the head of a page.
void Layout::addParagraph(const QString& text, int labelLength, const QFont& font, const QColor& colour,
                          Qt::Alignment alignment, double gap, bool heading)
{
    // Blank text adds no slices, so its gap is dropped too.
    if (text.trimmed().isEmpty())
        return;
    QString flowing = text;
    // Newlines become Unicode line separators, which QTextLayout breaks on within one paragraph.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(flowing, font, &device_);
    QTextOption option(alignment);
    // A word wider than the line breaks anywhere rather than overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    if (labelLength > 0) {
        QTextLayout::FormatRange label;
        label.start = 0;
        label.length = labelLength;
        label.format.setFontWeight(QFont::Bold);
        label.format.setForeground(kNavy);
        layout->setFormats({label});
    }
    layout->beginLayout();
    double y = 0;
    // Lines are stacked at growing y in the layout's own coordinates. Each slice later shifts its
    // line so that this y lands on the slice's top.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    const int lines = layout->lineCount();
    QTextLayout* owned = layout.get();
    // Only the unique_ptr moves into texts_, so owned stays valid.
    texts_.push_back(std::move(layout));
    for (int k = 0; k < lines; ++k) {
        const QTextLine line = owned->lineAt(k);
        const bool keep = heading || (k == 0 && lines > 1) || (k == lines - 2);
        slices_.push_back({line.height(), k == 0 ? gap : 0, keep, [this, owned, k, colour](QPainter& p, double top) {
                               p.setPen(colour);
                               const QTextLine l = owned->lineAt(k);
                               // Subtracting l.y() cancels the line's offset within the layout,
                               // putting it at the slice's top.
                               l.draw(&p, QPointF(left_, top - l.y()));
                           }});
    }
}

void Layout::paginate()
{
    // Starts with one empty page. y is the next free position on the current page.
    pages_.assign(1, {});
    double y = contentTop_;
    // A gap counts only when something is already above it on the page.
    auto gapAt = [&](std::size_t i) { return y > contentTop_ ? slices_[i].gapBefore : 0; };
    auto place = [&](std::size_t i) {
        // A run too tall for any page is split here. A slice that would cross the bottom starts a
        // new page unless the page is empty, so a single slice taller than a page is placed anyway
        // and runs past the bottom.
        if (y > contentTop_ && y + gapAt(i) + slices_[i].height > contentBottom_) {
            pages_.emplace_back();
            y = contentTop_;
        }
        y += gapAt(i);
        pages_.back().emplace_back(static_cast<int>(i), y);
        y += slices_[i].height;
    };
    for (std::size_t i = 0; i < slices_.size();) {
        // The run of slices that keep together, and what it needs here.
        std::size_t end = i;
        double needed = gapAt(i) + slices_[i].height;
        // Extends the run while each slice keeps with the next. The document's last slice ends any
        // run.
        while (slices_[end].keepWithNext && end + 1 < slices_.size()) {
            ++end;
            // Inner gaps always count, since they fall below the run's first slice.
            needed += slices_[end].gapBefore + slices_[end].height;
        }
        // The whole run moves to a new page only when it does not fit here but would fit an empty
        // page with its first gap dropped. With 700 of content height, y at 600 and a run needing
        // 150, it moves. A run taller than 700 stays and is split by place.
        if (y > contentTop_ && y + needed > contentBottom_ &&
            needed - slices_[i].gapBefore <= contentBottom_ - contentTop_) {
            pages_.emplace_back();
            y = contentTop_;
        }
        for (; i <= end; ++i)
            place(i);
    }
}

void Layout::paint(QPainter& painter, int page) const
{
    paintBand(painter, page);
    // page must lie in [0, pageCount()).
    for (const auto& [index, top] : pages_[page]) {
        // save and restore around each slice keep one slice's pen, brush, font or transform from
        // leaking into the next.
        painter.save();
        slices_[index].paint(painter, top);
        painter.restore();
    }
    paintFooter(painter, page);
}

// Every page's head: the program and, from the second page on, the test and the examinee.
void Layout::paintBand(QPainter& painter, int page) const
{
    const QFont program = look_.font(9, true);
    const QFont side = look_.font(8.5);
    const QFontMetricsF m(program, &device_);
    const double top = look_.pageMm(kMarginTop);
    painter.setFont(program);
    painter.setPen(kNavy);
    painter.drawText(QRectF(left_, top, width_, m.height()), Qt::AlignLeft | Qt::AlignVCenter, kProgramName);
    const double nameWidth = m.horizontalAdvance(kProgramName) + look_.pt(12);
    // The first page shows a fixed heading. Later pages name the test and the examinee, elided in
    // the middle to fit beside the program name.
    const QString right = page == 0 ? QStringLiteral("Результаты психологического тестирования")
                                    : report_.testName + QStringLiteral(" · ") + report_.examinee.fio;
    painter.setFont(side);
    painter.setPen(kMuted);
    painter.drawText(QRectF(left_ + nameWidth, top, width_ - nameWidth, m.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetricsF(side, &device_).elidedText(right, Qt::ElideMiddle, width_ - nameWidth));
    // The rule sits 2 pt under the band's text. contentTop_ leaves room for it and a 4 mm gap.
    const double y = top + m.height() + look_.pt(2);
    painter.setPen(QPen(kNavy, look_.pt(1.2)));
    painter.drawLine(QPointF(left_, y), QPointF(left_ + width_, y));
}

// Every page's foot: the notice for demonstration content, the date of printing and the page number.
void Layout::paintFooter(QPainter& painter, int page) const
{
    const QFont font = look_.font(8);
    const QFont noticeFont = look_.font(8.5, true);
    const QFontMetricsF m(font, &device_);
    const QFontMetricsF nm(noticeFont, &device_);
    // Starts from the same footerHeight_ the constructor subtracted, plus 1.5 mm. Below that come
    // the rule, 1 mm, the notice if any, then the line with the date and page, which together fill
    // exactly to the bottom margin.
    double y = pageHeight_ - look_.pageMm(kMarginBottom) - footerHeight_ + look_.mm(1.5);
    painter.setPen(QPen(kRule, look_.pt(0.5)));
    painter.drawLine(QPointF(left_, y), QPointF(left_ + width_, y));
    y += look_.mm(1);
    if (report_.demonstrationContent) {
        painter.setFont(noticeFont);
        painter.setPen(kDarkRed);
        painter.drawText(QRectF(left_, y, width_, nm.height()), Qt::AlignCenter,
                         nm.elidedText(kDemonstrationNotice, Qt::ElideRight, width_));
        y += nm.height() + look_.pt(2);
    }
    painter.setFont(font);
    painter.setPen(kMuted);
    painter.drawText(QRectF(left_, y, width_, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     kProgramName + QStringLiteral(" · дата печати: ") + longDate(printDate_));
    // The total comes from this layout's pageCount(), so it matches the scale fit chose.
    painter.drawText(QRectF(left_, y, width_, m.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Страница %1 из %2").arg(page + 1).arg(pageCount()));
}

// The largest scale at which the report takes one page, or full size on as many pages as it needs.
std::unique_ptr<Layout> fit(const Report& report, const QPaintDevice& device)
{
    // Full size is tried first. It is kept when it fits on one page, or when no smaller scale
    // does.
    auto full = std::make_unique<Layout>(report, device, kScales[0]);
    if (full->pageCount() == 1)
        return full;
    // Scales fall in 0.05 steps down to 0.8, and the first one that fits a single page wins. Only
    // content shrinks, since margins use pageMm.
    for (double scale : kScales) {
        if (scale == kScales[0])
            continue;
        auto smaller = std::make_unique<Layout>(report, device, scale);
        if (smaller->pageCount() == 1)
            return smaller;
    }
    return full;
}

} // namespace

void setUpPage(QPagedPaintDevice& device)
{
    // Zero margins make device coordinates start at the sheet's corner. Layout applies its own
    // margins through pageMm.
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

Rendering renderReport(const Report& report, QPagedPaintDevice& device)
{
    // The layout is built before the painter begins, measuring against the device as it is set up.
    const std::unique_ptr<Layout> layout = fit(report, device);
    QPainter painter;
    // A painter that cannot begin on the device raises WriteError.
    if (!painter.begin(&device))
        throw WriteError(QStringLiteral("Не удалось начать печать отчёта."));
    for (int page = 0; page < layout->pageCount(); ++page) {
        // newPage is called only between pages, because begin already opened the first one.
        if (page > 0)
            device.newPage();
        layout->paint(painter, page);
    }
    painter.end();
    // The result is built from the page count and the chosen scale, in that order.
    return {layout->pageCount(), layout->scale()};
}

} // namespace dovrel::report
