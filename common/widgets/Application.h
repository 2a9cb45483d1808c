#pragma once
#include "RussianTranslation.h"

#include <QApplication>
#include <QString>

class QAbstractButton;

namespace dovrel {

// The shell's application object: an exception that escapes any event handler ends in the unforeseen-error box
// and the program goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Opens the HTML help file beside the program (e.g. "Dovrel.html") at the anchor of a context number, in the help
// window of `owner`'s window: made on the first call, brought to the front on the next, and ended with that window.
// A missing file is reported over `owner`.
void showHelp(QWidget* owner, const QString& fileName, int context);

// F1 anywhere in the button's window presses the window's help button.
void pressOnF1(QAbstractButton* helpButton);

// Shows a window again after a sub-window has closed, active and with the keyboard focus where it was, so that
// Esc and Enter work at once.
void showActive(QWidget* window);

// Hides a window while it lives (a module's main window while a sub-window runs) and shows it again, active, on
// every path.
class HiddenWhile {
public:
    explicit HiddenWhile(QWidget* window);
    ~HiddenWhile();
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

private:
    QWidget* window_;
};

} // namespace dovrel
