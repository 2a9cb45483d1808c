#pragma once
// Small pieces every shell window shares: the fixed size of a dialog, the password fields, the icons.

#include "DataMod.h"

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class QDialog;
class QLineEdit;
class QSocketNotifier;
class QWidget;

namespace dovrel {

// A fixed dialog of the given client size, or larger where the texts need more room in the user's font;
// centred over its parent, or on the screen without one.
void fixDialogSize(QDialog* dialog, QSize designSize);

// A password field: at most `maxLength` characters, each shown as "*".
// The longest password of an examinee database.
inline constexpr int kPasswordLength = 16;
void makePasswordEdit(QLineEdit* edit, int maxLength = kPasswordLength);

// An icon from the desktop's icon theme, else the program's own picture of that name (":/icons/<name>-24.png").
QIcon themeIcon(const QString& themeName, const QString& ownName);

// The program's own icon (window and task bar).
QIcon applicationIcon();

// While a window lives (its parent): the other workstations' news (a server) reach `heard`, whichever window reads
// them from the server's socket; this one reads them too when it wakes first. Failures are left to the main window,
// which tells a server gone away.
class OthersWatch : public QObject {
public:
    OthersWatch(TDovrel_DataModule& dm, QObject* parent,
                std::function<void(const TDovrel_DataModule::OthersNews&)> heard);
    ~OthersWatch() override;

private:
    TDovrel_DataModule& dm_;
    int listener_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace dovrel
