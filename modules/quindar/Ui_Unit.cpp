/*
 * Small helpers that the module's windows share: a bold push button, a one-row table set up as a
 * fixed-height strip of scores, the pair of refusal messages for a failed scoring, and a painted
 * logo. Each helper only configures or paints Qt objects and keeps no state between calls.
 */
#include "Ui_Unit.h"

#include "Calc_Unit.h"

#include "Dialogs.h"
#include "ModuleKit.h"

#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

namespace quindar {

QPushButton* boldButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // The bold font is derived from the button's own font, so its family and size still follow the
    // style.
    button->setFont(dovrel::boldFont(button->font()));
    return button;
}

void setUpOneRowGrid(QTableWidget* grid, const QStringList& captions)
{
    grid->setRowCount(1);
    // The grid gets one column per caption, so an empty list gives a grid with no columns.
    grid->setColumnCount(static_cast<int>(captions.size()));
    grid->setHorizontalHeaderLabels(captions);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(25);
    grid->setFrameShape(QFrame::Box);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = grid->horizontalHeader();
    header->setFont(dovrel::boldFont(header->font()));
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setMinimumSectionSize(10);
    QPalette p = header->palette();
    p.setColor(QPalette::ButtonText, dovrel::look::kNavy);
    p.setColor(QPalette::WindowText, dovrel::look::kNavy);
    header->setPalette(p);
    // The height covers the header, the single 25-pixel row and the frame on both sides, so
    // exactly one row shows with no scroll bar: a 22-pixel header and a 1-pixel frame give 22 + 25
    // + 2 = 49.
    grid->setFixedHeight(header->sizeHint().height() + 25 + 2 * grid->frameWidth());
}

void showScoringFailure(QWidget* parent, const QString& lookupMessage)
{
    // The lookup's own message comes first, then the fixed note that the work cannot go on; each
    // is shown in its own refusal box.
    dovrel::Dialogs::refusal(parent, lookupMessage, CalcErrorCaption);
    dovrel::Dialogs::refusal(parent, CalcChainFailedText, CalcChainFailedCaption);
}

QPixmap quindarLogo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame is inset by one pixel so that the 2-pixel pen stays inside the pixmap.
    const QRectF frame(1, 1, size - 2, size - 2);
    p.setPen(QPen(dovrel::look::kNavy, 2));
    p.setBrush(QColor(240, 248, 255));
    p.drawRoundedRect(frame, size / 8.0, size / 8.0);
    // Sixteen bars of a sten profile between the two reference lines.
    const int stens[16] = {6, 4, 7, 5, 8, 3, 6, 5, 7, 4, 6, 8, 5, 3, 6, 7};
    // The bars span 76% of the width starting 12% in, and a value of 10 would reach 70% of the
    // height up from 86%: at size 48 each of the 16 steps is 2.28 pixels, and a bar of 6 is 20.16
    // pixels tall.
    const double left = size * 0.12, bottom = size * 0.86, height = size * 0.7;
    const double step = (size * 0.76) / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 190, 210));
    // Each bar is 70% of its step wide, with 15% of the step left empty on either side.
    for (int i = 0; i < 16; ++i)
        p.drawRect(QRectF(left + i * step + step * 0.15, bottom - height * stens[i] / 10.0, step * 0.7,
                          height * stens[i] / 10.0));
    // The pen grows with the size but is never thinner than one pixel.
    p.setPen(QPen(Qt::red, std::max(1.0, size / 48.0)));
    // Both reference lines cross the whole bar area, at the heights a bar of 3.5 and a bar of 7.5
    // would reach.
    for (double sten : {3.5, 7.5})
        p.drawLine(QPointF(left, bottom - height * sten / 10.0),
                   QPointF(left + 16 * step, bottom - height * sten / 10.0));
    return pixmap;
}

} // namespace quindar
