#pragma once
#include <QApplication>
#include <QString>

namespace dovrel {

// Loads Qt's Russian translation, so standard buttons read "Да", "Нет", "Отмена".
void installRussianTranslation(QCoreApplication& app);

// The shell's application object: an exception that escapes any event handler ends in the unforeseen-error box
// and the program goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Opens the HTML help file beside the program (e.g. "Dovrel.html") at the anchor of a context number.
void showHelp(const QString& fileName, int context);

} // namespace dovrel
