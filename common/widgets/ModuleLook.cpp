/*
 * Draws the two shared icons in code at the requested pixel size, each on a fresh transparent
 * pixmap, with no state kept between calls.
 */
#include "ModuleLook.h"

#include <QPainter>
#include <QPixmap>

namespace dovrel {

QIcon helpIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    // At the default size 22 the disc is 20×20 at (1,1), and the "?" is 16 pixels tall.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size * 3 / 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QLatin1Char('?')));
    return QIcon(pixmap);
}

QIcon spreadsheetIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // At the default size 20 the sheet is 17×17. The top quarter is filled as a header, and lines
    // split it into 4 rows and 3 columns.
    const QRectF sheet(1.5, 1.5, size - 3, size - 3);
    p.setPen(QColor(0, 100, 0));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() / 4), QColor(0, 128, 0));
    for (int i = 1; i < 4; ++i) {
        const double y = sheet.top() + sheet.height() * i / 4;
        const double x = sheet.left() + sheet.width() * i / 3;
        p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
        if (i < 3)
            p.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
    }
    return QIcon(pixmap);
}

} // namespace dovrel
