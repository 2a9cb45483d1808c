/*
 * Builds the About box: a turning picture, the product texts and a support address that opens a
 * new mail message, above an OK button. TAboutPicture keeps a looping QVariantAnimation whose
 * every value becomes the rotation angle of the next paint. TMailLabel switches its text colour on
 * mouse enter and leave and emits clicked only for a left-button release inside itself;
 * TAbout_Form answers that signal with a mailto address for supportMail_.
 */
#include "About_Frm.h"

#include "Dialogs.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

TAboutPicture::TAboutPicture(QWidget* parent)
    : QWidget(parent)
    , animation_(new QVariantAnimation(this))
{
    // The picture is fixed at its size hint of 72 by 72.
    setFixedSize(sizeHint());
    animation_->setStartValue(0.0);
    animation_->setEndValue(360.0);
    animation_->setDuration(6000);
    // From 0 to 360 degrees in 6000 ms, with a loop count of -1 repeating without end: one full
    // turn every six seconds.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Each new value is stored and a repaint scheduled; paintEvent reads angle_.
        angle_ = v.toReal();
        update();
    });
    animation_->start();
}

void TAboutPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x24, 0x46, 0x7f));
    // Inset by one pixel, so the antialiased edge of the rounded square stays inside the widget.
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 12, 12);
    // Moving the origin to the centre before rotating makes the rings turn about the middle of the
    // picture; the two rings of radius 16 sit 8 to either side of it and overlap.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle_);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(-8, 0), 16, 16);
    p.setPen(QPen(QColor(0xf2, 0xb7, 0x3f), 4));
    p.drawEllipse(QPointF(8, 0), 16, 16);
}

TMailLabel::TMailLabel(const QString& address, QWidget* parent)
    : QLabel(address, parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    // Sets the initial black text through the same path as a mouse leave.
    setHovered(false);
}

void TMailLabel::setHovered(bool on)
{
    hovered_ = on;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, on ? QColor(Qt::blue) : QColor(Qt::black));
    setPalette(pal);
}

void TMailLabel::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QLabel::enterEvent(event);
}

void TMailLabel::leaveEvent(QEvent* event)
{
    setHovered(false);
    QLabel::leaveEvent(event);
}

void TMailLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label, after pressing inside and dragging off, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

TAbout_Form::TAbout_Form(const QString& supportMail, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
    , supportMail_(supportMail)
{
    setObjectName(QStringLiteral("About_Form"));
    setWindowTitle(QStringLiteral("О программе"));

    auto* picture = new TAboutPicture(this);
    picture->setObjectName(QStringLiteral("Picture_Image"));

    auto* product = new QLabel(QStringLiteral("Менеджер программ Veltara"), this);
    product->setObjectName(QStringLiteral("Product_Label"));

    auto* program = new QLabel(QStringLiteral("Veltara Shell"), this);
    program->setObjectName(QStringLiteral("Program_Label"));
    QFont big = program->font();
    big.setBold(true);
    big.setUnderline(true);
    // The program name is drawn at 1.4 times the default point size.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    program->setFont(big);
    QPalette navy = program->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    program->setPalette(navy);

    auto* version = new QLabel(QStringLiteral("Версия 1.0"), this);
    version->setObjectName(QStringLiteral("Version_Label"));
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);

    auto* mail = new TMailLabel(supportMail, this);
    mail->setObjectName(QStringLiteral("Mail_Label"));
    connect(mail, &TMailLabel::clicked, this, [this] {
        // The address goes in as the path of a mailto URL, which opens a new message to it.
        QUrl message;
        message.setScheme(QStringLiteral("mailto"));
        message.setPath(supportMail_);
        dovrel::Dialogs::openAddress(this, message);
    });

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK_Button"));
    ok->setDefault(true);
    ok->setMinimumWidth(90);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(product);
    texts->addWidget(program);
    texts->addWidget(version);
    texts->addSpacing(10);
    texts->addWidget(mail);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its contents and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
