#pragma once
// The module UI kit: what the windows of every test module share in looks and set-up.
//
// Texts that outlive the call. The shell unloads a module library right after its call, and a QStringLiteral's
// characters live in the library, so a text that Qt or the shell keeps beyond the call must be a copy of its own.
// The kit makes that copy where such a text is handed over, so module code writes every text as QStringLiteral and
// never copies by hand:
// - message boxes: the Dialogs service copies what it keeps;
// - tool tips (Qt's tip label outlives the window for a moment): setHint copies;
// - anything else handed beyond the call (application properties, texts returned to the shell): ownCopy.
// The texts of a window die with the window, before the call returns.

#include "ButtonRow.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QFont>
#include <QIcon>
#include <QString>

#include <vector>

class QAbstractItemModel;
class QDialog;
class QGroupBox;
class QPushButton;
class QWidget;

namespace dovrel {

// The look's colours.
namespace look {
inline const QColor kNavy{0, 0, 128};          // captions, grid titles, the examinee's data
inline const QColor kGridBlue{233, 251, 254};  // the background of the paper-sheet grids
inline const QColor kTitleGrey{212, 212, 212}; // the title column of a grid
inline const QColor kDeadCell{192, 192, 192};  // a cell of a sheet that takes no input
} // namespace look

// A text of its own, not pointing into a library's constant data.
QString ownCopy(const QString& text);

// A tool tip, copied (see above).
void setHint(QWidget* widget, const QString& text);

QFont boldFont(QFont font, int pointSizeDelta = 0);

// A module window: top level with its own taskbar button, application-modal, a title and a close box only, fixed
// to its layout's size when it has one, and closing it never ends the host program (the shell's window is hidden
// while the module runs).
void setUpModuleWindow(QWidget& window, const QString& caption);

// "Информация о тестируемом": caption and value pairs, the values bold navy and selectable. Each value label is
// named by its field's name.
struct ExamineeField {
    QString name;    // objectName of the value label
    QString caption; // "ФИО:"
    QString value;
};
QGroupBox* examineeBox(QWidget* parent, const std::vector<ExamineeField>& fields);

// The bold "&OK" and "&Отмена" row of an entry window (ButtonRow.h), Отмена named Cancel_But.
OkCancel okCancelRow(QDialog& window, const QString& okName = QStringLiteral("Ok_But"));

// Bold navy column titles of a model.
void styleHeader(QAbstractItemModel& model);

// Pictures the module windows share, drawn rather than loaded: a module keeps no resources registered after the
// shell unloads it, and the desktop's icon theme may not have them.
QIcon helpIcon(int size = 22);        // a white question mark in a navy disc
QIcon spreadsheetIcon(int size = 20); // a small green-headed table

} // namespace dovrel
