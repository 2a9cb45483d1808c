#pragma once
// The look of a printed report: its colours, its type, and lengths in the painter's device units at a scale
// (the whole report shrinks a little when that keeps it on one page). Shared by the page layout and the chart.

#include <QColor>
#include <QFont>
#include <QPaintDevice>

namespace dovrel::report {

inline const QColor kNavy(0, 0, 128);        // captions, titles and values, as in the results windows
inline const QColor kProfileBlue(0, 0, 160); // the profile line
inline const QColor kRed(200, 0, 0);         // reference lines
inline const QColor kDarkRed(150, 0, 0);     // the demonstration notice
inline const QColor kInk(30, 30, 30);        // running text
inline const QColor kMuted(90, 90, 90);      // captions, header and footer lines
inline const QColor kRule(150, 150, 150);    // table borders, thin rules
inline const QColor kGrid(222, 222, 222);    // chart grid
inline const QColor kHeaderFill(226, 233, 245);
inline const QColor kTitleFill(238, 238, 238);
inline const QColor kBoxFill(243, 246, 252);
inline const QColor kBandFill(226, 236, 250);
inline const QColor kBarFill(150, 190, 230);

struct Look {
    double dpi = 72;  // of the device drawn on
    double scale = 1; // of everything but the page margins

    explicit Look(const QPaintDevice& device, double scale_ = 1)
        : dpi(device.logicalDpiY())
        , scale(scale_)
    {}

    // Lengths of the content, scaled.
    double pt(double points) const { return points * dpi / 72.0 * scale; }
    double mm(double millimetres) const { return millimetres * dpi / 25.4 * scale; }
    // Lengths of the page itself, never scaled.
    double pageMm(double millimetres) const { return millimetres * dpi / 25.4; }

    // The report's type: Arial where there is one, else a metric twin or DejaVu Sans (Cyrillic in all three).
    QFont font(double points, bool bold = false, bool italic = false) const
    {
        QFont f;
        f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(points * scale);
        f.setBold(bold);
        f.setItalic(italic);
        f.setKerning(true);
        return f;
    }
};

} // namespace dovrel::report
