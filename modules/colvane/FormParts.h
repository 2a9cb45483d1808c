#pragma once
// Pieces the module's windows share: the examinee box, grid headers in bold navy, window set-up.

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QAbstractItemModel;
class QGroupBox;
class QIcon;
class QTableView;
class QWidget;

namespace dovrel::colvane {

inline const QColor kNavy{0, 0, 128};
inline const QColor kTitleGrey{212, 212, 212}; // the title column of a grid

// Texts that leave the module (message boxes, tool tips) are built on the heap: a string literal's storage would
// vanish with the library when the shell unloads it.
inline QString ru(const char* utf8) { return QString::fromUtf8(utf8); }

// "Информация о тестируемом": label and value pairs, values in bold navy. Each value label is named
// <name>_Label after the first of the pair's name.
struct ExamineeField {
    QString name;    // objectName of the value label
    QString caption; // "ФИО:"
    QString value;
};
QGroupBox* examineeBox(QWidget* parent, const std::vector<ExamineeField>& fields);

// Bold navy column titles.
void styleHeader(QAbstractItemModel& model);

// A module window: fixed size, close box only, its own taskbar button, and closing it never ends the host program
// (the shell's own window is hidden while the module runs).
void setUpModuleWindow(QWidget& window, const QString& caption);

} // namespace dovrel::colvane
