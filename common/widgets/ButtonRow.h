#pragma once
// The OK and Отмена buttons at the foot of a dialog, shared by the shell's forms and the modules' windows.

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace dovrel {

// The names and the OK caption of a row: the windows keep the names their tests and the user's habits know.
struct OkCancelNames {
    QString ok;
    QString cancel;
    QString okText = QStringLiteral("&OK");
};

// "OK" (the default button) and "&Отмена" on a QDialogButtonBox, in the platform's button order; Отмена rejects
// the dialog. OK does nothing of itself: the window connects its own check to `ok`.
struct OkCancel {
    QDialogButtonBox* row;
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancel okCancelButtons(QDialog& window, const OkCancelNames& names);

} // namespace dovrel
