#pragma once
// Small pieces every shell window shares: the fixed size of a dialog, the password fields, the icons.

#include <QIcon>
#include <QSize>
#include <QString>

class QDialog;
class QLineEdit;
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

} // namespace dovrel
