#include "FormParts.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace dovrel::colvane {

QGroupBox* examineeBox(QWidget* parent, const std::vector<ExamineeField>& fields)
{
    auto* box = new QGroupBox(QStringLiteral("Информация о тестируемом"), parent);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignLeft);
    for (const ExamineeField& f : fields) {
        auto* value = new QLabel(f.value, box);
        value->setObjectName(f.name);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, kNavy);
        value->setPalette(palette);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(f.caption, value);
    }
    return box;
}

void styleHeader(QAbstractItemModel& model)
{
    QFont bold;
    bold.setBold(true);
    for (int c = 0; c < model.columnCount(); ++c) {
        model.setHeaderData(c, Qt::Horizontal, bold, Qt::FontRole);
        model.setHeaderData(c, Qt::Horizontal, kNavy, Qt::ForegroundRole);
    }
}

QIcon helpIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pixmap);
}

QIcon sheetIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect sheet(3, 5, 26, 22);
    p.fillRect(sheet, Qt::white);
    p.fillRect(QRect(sheet.left(), sheet.top(), sheet.width(), 6), QColor(33, 115, 70));
    p.setPen(QColor(33, 115, 70));
    for (int x = sheet.left() + 9; x < sheet.right(); x += 9)
        p.drawLine(x, sheet.top(), x, sheet.bottom());
    for (int y = sheet.top() + 6; y < sheet.bottom(); y += 5)
        p.drawLine(sheet.left(), y, sheet.right(), y);
    p.drawRect(sheet);
    return QIcon(pixmap);
}

void setUpModuleWindow(QWidget& window, const QString& caption)
{
    window.setWindowTitle(caption);
    window.setWindowFlags(window.windowType() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    if (window.layout())
        window.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace dovrel::colvane
