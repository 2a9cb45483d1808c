/*
 * Paints a profile chart with QPainter. First it measures the tick texts, the rotated axis title
 * and the legend, and carves a plot rectangle out of the given area from what they need. It then
 * maps each value to y on a linear scale clamped to the chart's range, and each scale to the
 * centre of an equal-width slot on x. Drawing runs in layers, so later ones cover earlier ones:
 * bands, grid with tick texts, axis title, reference lines, axes, bars or the profile line with
 * its markers, value texts and scale names, and finally the legend. The painter state saved at the
 * start is restored on every return after that.
 */
#include "ProfileChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace dovrel::report {

namespace {

Qt::PenStyle penStyle(ChartLine::Style style)
{
    // Dashed falls through to the Qt::DashLine return below the switch.
    switch (style) {
    case ChartLine::Style::Solid:
        return Qt::SolidLine;
    case ChartLine::Style::Dotted:
        return Qt::DotLine;
    case ChartLine::Style::Dashed:
        break;
    }
    return Qt::DashLine;
}

// The value axis' tick values: from the minimum by `step` up to the maximum (within rounding).
std::vector<double> ticks(const ProfileChart& chart)
{
    std::vector<double> values;
    // The negated comparison also rejects a NaN step, so a zero, negative or NaN step yields no
    // ticks.
    if (!(chart.step > 0))
        return values;
    // The 1e-9 absorbs floating error. With minimum 0, maximum 0.3 and step 0.1, the quotient is
    // 2.9999999999999996, which floors to 3 only with the epsilon, so the last tick lands on the
    // maximum.
    const int count = static_cast<int>(std::floor((chart.maximum - chart.minimum) / chart.step + 1e-9));
    // At most 201 ticks are produced, however small the step is against the range.
    for (int i = 0; i <= count && i <= 200; ++i)
        values.push_back(chart.minimum + i * chart.step);
    return values;
}

QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(colour, width, style, Qt::FlatCap, Qt::MiterJoin);
    return p;
}

} // namespace

void paintProfileChart(QPainter& painter, const QRectF& area, const ProfileChart& chart, const Look& look)
{
    const int n = static_cast<int>(chart.labels.size());
    // Nothing is drawn without labels or when the maximum does not exceed the minimum. This also
    // keeps span positive for the division in yOf.
    if (n == 0 || !(chart.maximum > chart.minimum))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const QFont tickFont = look.font(8);
    const QFont labelFont = look.font(8.5, true);
    const QFont valueFont = look.font(8, true);
    const QFont titleFont = look.font(8.5);
    const QFont legendFont = look.font(7.5);
    const QFontMetricsF tickMetrics(tickFont, painter.device());
    const QFontMetricsF labelMetrics(labelFont, painter.device());
    const QFontMetricsF valueMetrics(valueFont, painter.device());
    const QFontMetricsF titleMetrics(titleFont, painter.device());
    const QFontMetricsF legendMetrics(legendFont, painter.device());
    // Space for a legend row is reserved only when some band or line has a label, matching the
    // entries the legend code draws at the end.
    bool legend = false;
    for (const ChartBand& band : chart.bands)
        legend = legend || !band.label.isEmpty();
    for (const ChartLine& line : chart.lines)
        legend = legend || !line.label.isEmpty();
    const double legendHeight = legend ? legendMetrics.height() + look.pt(6) : 0;

    const std::vector<double> tickValues = ticks(chart);
    double tickWidth = 0;
    for (double v : tickValues)
        tickWidth = std::max(tickWidth, tickMetrics.horizontalAdvance(formatNumber(v, 0)));
    // The rotated axis title needs a column as wide as a line of its font is tall, plus a 4 pt
    // gap.
    const double titleWidth = chart.axisTitle.isEmpty() ? 0 : titleMetrics.height() + look.pt(4);

    QRectF plot = area;
    // The left margin holds the title column, the widest tick text and a gap. The top leaves room
    // for a value text above the highest point, and the bottom holds the scale names and the
    // legend.
    plot.setLeft(area.left() + titleWidth + tickWidth + look.pt(5));
    plot.setRight(area.right() - look.pt(4));
    plot.setTop(area.top() + valueMetrics.height() + look.pt(4));
    plot.setBottom(area.bottom() - legendHeight - labelMetrics.height() - look.pt(5));
    // An area too small for a plot draws nothing, but the earlier save must still be matched.
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }

    const double span = chart.maximum - chart.minimum;
    // The maximum maps to the plot's top. With range 0..10, plot bottom 500 and height 200, the
    // value 7.5 gives 500 − 0.75 × 200 = 350, and the value 12 is clamped to 10, giving 300.
    auto yOf = [&](double v) {
        const double clamped = std::clamp(v, chart.minimum, chart.maximum);
        return plot.bottom() - (clamped - chart.minimum) / span * plot.height();
    };
    // With a plot 300 wide and 6 labels, each slot is 50, so scale 0 sits at left + 25 and scale 5
    // at left + 275.
    const double slot = plot.width() / n;
    auto xOf = [&](int i) { return plot.left() + (i + 0.5) * slot; };

    // Bands under everything else.
    for (const ChartBand& band : chart.bands) {
        // A band's from and to may come in either order. Any part outside the range is clamped to
        // the edge.
        const double top = yOf(std::max(band.from, band.to));
        const double bottom = yOf(std::min(band.from, band.to));
        painter.fillRect(QRectF(plot.left(), top, plot.width(), bottom - top), kBandFill);
    }

    // Grid and the value axis' labels.
    painter.setFont(tickFont);
    for (double v : tickValues) {
        const double y = yOf(v);
        painter.setPen(pen(kGrid, look.pt(0.4)));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(kMuted);
        painter.drawText(
            QRectF(plot.left() - look.pt(4) - tickWidth, y - tickMetrics.height() / 2, tickWidth, tickMetrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, formatNumber(v, 0));
    }
    if (!chart.axisTitle.isEmpty()) {
        painter.save();
        painter.setFont(titleFont);
        painter.setPen(kMuted);
        // The origin moves to the area's left edge at the plot's vertical middle, and the rotation
        // makes the text read bottom to top. The rect centred on x = 0 in rotated coordinates then
        // spans the plot's height and extends rightward into the title column.
        painter.translate(area.left(), plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), titleMetrics.height()), Qt::AlignCenter,
                         chart.axisTitle);
        painter.restore();
    }

    // Reference lines.
    for (const ChartLine& line : chart.lines) {
        // Reference lines outside the range are skipped, unlike bands and scores, which are
        // clamped.
        if (line.value < chart.minimum || line.value > chart.maximum)
            continue;
        const double y = yOf(line.value);
        painter.setPen(pen(line.emphasised ? kRed : kNavy, look.pt(0.9), penStyle(line.style)));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    // Axes.
    painter.setPen(pen(kMuted, look.pt(0.8)));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    // The scores.
    auto hasValue = [&](int i) { return i < static_cast<int>(chart.values.size()) && !std::isnan(chart.values[i]); };
    auto outside = [&](double v) { return v < chart.minimum || v > chart.maximum; };
    if (chart.kind == ProfileChart::Kind::Bars) {
        // Bars fill 58% of their slot, which leaves a gap between neighbours.
        const double width = slot * 0.58;
        for (int i = 0; i < n; ++i) {
            if (!hasValue(i))
                continue;
            // The value is clamped, so a bar stops at the plot's top. A value below the minimum
            // gives a bar of zero height.
            const double top = yOf(chart.values[i]);
            const QRectF bar(xOf(i) - width / 2, top, width, plot.bottom() - top);
            painter.setPen(pen(kNavy, look.pt(0.6)));
            painter.setBrush(kBarFill);
            painter.drawRect(bar);
        }
    } else {
        QPainterPath path;
        // open says whether the path has a current point to continue from. A missing value clears
        // it, so the line breaks across the gap.
        bool open = false;
        for (int i = 0; i < n; ++i) {
            if (!hasValue(i)) {
                open = false;
                continue;
            }
            const QPointF point(xOf(i), yOf(chart.values[i]));
            const bool broken =
                std::find(chart.breaksBefore.begin(), chart.breaksBefore.end(), i) != chart.breaksBefore.end();
            // A point starts a new subpath after a gap or at an index listed in breaksBefore.
            // Otherwise it joins the previous point.
            if (open && !broken)
                path.lineTo(point);
            else
                path.moveTo(point);
            open = true;
        }
        QPen line = pen(kProfileBlue, look.pt(1.6));
        line.setJoinStyle(Qt::RoundJoin);
        line.setCapStyle(Qt::RoundCap);
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // Markers are drawn after the line so they sit on top of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kProfileBlue);
        const double r = look.pt(2);
        for (int i = 0; i < n; ++i) {
            if (!hasValue(i))
                continue;
            const QPointF c(xOf(i), yOf(chart.values[i]));
            // An off-range value gets a triangle at its clamped position on the edge instead of a
            // dot.
            if (outside(chart.values[i])) {
                // A value off the scale: a triangle at the edge pointing the way it went.
                const double s = chart.values[i] > chart.maximum ? -1 : 1;
                painter.drawPolygon(
                    QPolygonF({QPointF(c.x(), c.y() + s * -r * 1.4), QPointF(c.x() - r * 1.3, c.y() + s * r),
                               QPointF(c.x() + r * 1.3, c.y() + s * r)}));
            } else {
                painter.drawEllipse(c, r, r);
            }
        }
    }

    // Each score's value above its point or bar, the scale names under the axis.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < n; ++i) {
        if (hasValue(i)) {
            const double v = chart.values[i];
            // The value text sits just above the point or bar: 1 pt above a bar top, and 3 pt
            // above a profile point, whose marker has a 2 pt radius.
            const double y = yOf(v) - look.pt(chart.kind == ProfileChart::Kind::Bars ? 1 : 3) - valueMetrics.height();
            painter.setFont(valueFont);
            // The mark of an off-range value sits at the edge, so its text, written in red, is
            // what shows the true value.
            painter.setPen(outside(v) ? kRed : kInk);
            painter.drawText(QRectF(xOf(i) - slot / 2, y, slot, valueMetrics.height()), Qt::AlignCenter,
                             formatNumber(v, chart.decimals));
        }
        painter.setFont(labelFont);
        painter.setPen(kNavy);
        // Every label gets its scale name, with or without a value.
        painter.drawText(QRectF(xOf(i) - slot / 2, plot.bottom() + look.pt(3), slot, labelMetrics.height()),
                         Qt::AlignCenter, chart.labels[i]);
    }

    // The legend: a sample of each labelled band and line, then its label, in a row under the scale names.
    if (legend) {
        // The legend row is centred in the strip reserved at the bottom of the area, nudged 2 pt
        // down.
        const double y = area.bottom() - legendHeight / 2 + look.pt(2);
        const double sample = look.pt(16);
        double x = plot.left();
        // Draws one sample and its label at x, then advances x. Unlabelled bands and lines are
        // skipped here, though they still appear in the plot. Band entries come first, then line
        // entries.
        auto item = [&](const QString& label, const std::function<void(const QRectF&)>& drawSample) {
            if (label.isEmpty())
                return;
            drawSample(QRectF(x, y - look.pt(3), sample, look.pt(6)));
            x += sample + look.pt(4);
            painter.setFont(legendFont);
            painter.setPen(kMuted);
            const double width = legendMetrics.horizontalAdvance(label);
            painter.drawText(QRectF(x, y - legendMetrics.height() / 2, width + look.pt(2), legendMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
            // Entries are 14 pt apart in one row, with no wrapping.
            x += width + look.pt(14);
        };
        for (const ChartBand& band : chart.bands)
            item(band.label, [&](const QRectF& r) {
                painter.fillRect(r, kBandFill);
                painter.setPen(pen(kRule, look.pt(0.4)));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            });
        for (const ChartLine& line : chart.lines)
            item(line.label, [&](const QRectF& r) {
                painter.setPen(pen(line.emphasised ? kRed : kNavy, look.pt(0.9), penStyle(line.style)));
                painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            });
    }
    painter.restore();
}

} // namespace dovrel::report
