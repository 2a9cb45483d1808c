#pragma once
#include <QWidget>

class QProgressBar;

// The start-up picture with a progress bar of four steps: the data module, the main window, the database chooser,
// done. It is shown and painted before anything else is built, so the user sees at once that the program starts.
class TSplash_Form : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 4;

    explicit TSplash_Form(QWidget* parent = nullptr);

    // Shows the window centred and paints it at once.
    void showPainted();
    // Advances the bar by one step and paints it at once.
    void step();
    int position() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QProgressBar* Progress_Bar;
};
