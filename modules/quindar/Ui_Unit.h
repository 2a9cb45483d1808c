#pragma once

class QDialog;
class QHBoxLayout;
// What the module's windows share: the window frame every module window gets, the grids of the result and entry
// windows, the scoring-failure messages and the pictures.

#include <QFont>
#include <QPixmap>
#include <QStringList>

class QDialog;
class QPushButton;
class QTableWidget;
class QWidget;

namespace quindar {

// A module window: top level (its own taskbar button), modal, fixed size, with a title and a close box.
void setUpModuleWindow(QDialog* window, const QString& caption);

// A hint (tool tip). Qt's tool tip label outlives the window for a moment, so it gets a heap copy of the text, not
// one that points into the library, which the shell unloads after the call.
void setHint(QWidget* widget, const char* utf8);

QFont boldFont(QFont font, int pointSizeDelta = 0);
QPushButton* boldButton(const QString& text, const QString& objectName, QWidget* parent);
// The bold "OK" (default) and "Отмена" buttons of an entry window, right-aligned in a row; Отмена rejects.
QHBoxLayout* okCancelRow(QDialog* window, QPushButton*& ok, QPushButton*& cancel);

// A one-row grid of integers with a bold navy title row: flat, rows 25 pixels high, columns sharing the width.
void setUpOneRowGrid(QTableWidget* grid, const QStringList& captions);

// The two messages of a failed norm lookup: the lookup's own, then that the work cannot go on.
void showScoringFailure(QWidget* parent, const QString& lookupMessage);

// The module's logo: a small sten profile.
QPixmap quindarLogo(int size);

} // namespace quindar
