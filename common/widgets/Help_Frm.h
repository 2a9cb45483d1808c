#pragma once
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace dovrel {

// The help window: a help file beside the program, shown by the program itself, so help needs neither a browser
// nor a network. Back, forward, "Содержание" (the topic the window was opened at) and the file's own links; a link
// to a web site or a mail address goes to the desktop.
//
// It belongs to the window it was opened from and ends with it: a module's help goes when the module's call ends.
class THelp_Form : public QWidget {
    Q_OBJECT
public:
    explicit THelp_Form(QWidget* owner);

    // Shows a help file at the anchor of a context number ("#1") and makes it the contents.
    void showTopic(const QString& path, int context);
    QUrl source() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followLink(const QUrl& link);

    QTextBrowser* Help_Browser;
    QToolButton* Back_Button;
    QToolButton* Forward_Button;
    QToolButton* Contents_Button;
    QUrl contents_;
};

} // namespace dovrel
