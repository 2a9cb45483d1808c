#pragma once
#include <QDialog>
#include <QLabel>

class QPushButton;
class QVariantAnimation;

// The mark of the program, slowly turning: the About box's animated picture.
class TAboutPicture : public QWidget {
    Q_OBJECT
public:
    explicit TAboutPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* animation_;
    qreal angle_ = 0;
};

// The support address: underlined, with a hand cursor, blue under the mouse pointer and black otherwise; a click
// opens a new mail message to it.
class TMailLabel : public QLabel {
    Q_OBJECT
public:
    explicit TMailLabel(const QString& address, QWidget* parent = nullptr);
    bool hovered() const { return hovered_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool on);
    bool hovered_ = false;
};

class TAbout_Form : public QDialog {
    Q_OBJECT
public:
    TAbout_Form(const QString& supportMail, QWidget* parent = nullptr);

private:
    QString supportMail_;
};
