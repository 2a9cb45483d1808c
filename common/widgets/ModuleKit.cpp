/*
 * Builds the parts that module windows share: copies of texts that must outlive the library, bold
 * fonts, the window set-up, the examinee group box, the bold OK/Cancel row, styled column titles
 * and two icons drawn in code. The functions keep no state between calls. boldFont is the one the
 * others reuse for each bold caption, and look::kNavy is the colour they share.
 */
#include "ModuleKit.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace dovrel {

QString ownCopy(const QString& text)
{
    // This QString constructor copies the characters into a buffer of its own, so the result no
    // longer points at a literal held in the library.
    return QString(text.constData(), text.size());
}

void setHint(QWidget* widget, const QString& text)
{
    // The tip label can still show the text for a moment after the window is gone, so it gets the
    // copy.
    widget->setToolTip(ownCopy(text));
}

QFont boldFont(QFont font, int pointSizeDelta)
{
    font.setBold(true);
    // A zero delta skips setPointSize, so the font keeps its size as given. For a 9-point font,
    // boldFont(f) stays at 9 points and boldFont(f, 2) gives 11.
    if (pointSizeDelta != 0)
        font.setPointSize(font.pointSize() + pointSizeDelta);
    return font;
}

void setUpModuleWindow(QWidget& window, const QString& caption)
{
    window.setWindowTitle(caption);
    // These flags replace all of the window's flags, and CustomizeWindowHint limits the title bar
    // to the hints listed. setWindowFlags hides a window that is already shown, so call this
    // before show().
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);
    window.setWindowModality(Qt::ApplicationModal);
    // The shell's window is hidden, so without this, closing the module window could quit the host
    // as its last visible window.
    window.setAttribute(Qt::WA_QuitOnClose, false);
    // Only a layout set before this call is fixed to its size; a layout added later is not
    // constrained.
    if (window.layout())
        window.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QGroupBox* examineeBox(QWidget* parent, const std::vector<ExamineeField>& fields)
{
    auto* box = new QGroupBox(QStringLiteral("Информация о тестируемом"), parent);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignLeft);
    // The rows appear in the order of `fields`; an empty vector gives an empty box.
    for (const ExamineeField& f : fields) {
        auto* value = new QLabel(f.value, box);
        value->setObjectName(f.name);
        value->setFont(boldFont(value->font()));
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, look::kNavy);
        value->setPalette(palette);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(f.caption, value);
    }
    return box;
}

OkCancel okCancelRow(QDialog& window, const QString& okName)
{
    // The cancel button is always named Cancel_But; only the OK name can vary.
    const OkCancel buttons = okCancelButtons(window, {okName, QStringLiteral("Cancel_But")});
    for (QPushButton* b : {buttons.ok, buttons.cancel})
        b->setFont(boldFont(b->font()));
    return buttons;
}

void styleHeader(QAbstractItemModel& model)
{
    // Every title gets the bold default application font, not its own column's font.
    const QFont bold = boldFont(QFont());
    // Goes over the top-level columns only; a model that does not store header data ignores these
    // calls.
    for (int c = 0; c < model.columnCount(); ++c) {
        model.setHeaderData(c, Qt::Horizontal, bold, Qt::FontRole);
        model.setHeaderData(c, Qt::Horizontal, look::kNavy, Qt::ForegroundRole);
    }
}

QIcon helpIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look::kNavy);
    // The disc is inset by 1 pixel on each side: at size 22 it is 20×20 at (1,1), and the mark is
    // 22*3/4 = 16 pixels tall.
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
    // At size 20 the sheet is 17×17 from (1.5,1.5). The header band is 4.25 tall, row lines fall
    // at y ≈ 5.75, 10.25 and 14.75, and column lines at x ≈ 7.17 and 12.83.
    const QRectF sheet(1.5, 1.5, size - 3, size - 3);
    p.setPen(QColor(0, 100, 0));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() / 4), QColor(0, 128, 0));
    // Three horizontal lines and two vertical ones make 4 rows by 3 columns; the green band is the
    // first row.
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
