#pragma once
// What the module's windows share beyond the module kit: the grids of the result and entry windows, the
// scoring-failure messages and the logo.

#include <QPixmap>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QWidget;

namespace quindar {

QPushButton* boldButton(const QString& text, const QString& objectName, QWidget* parent);

// A one-row grid of integers with a bold navy title row: flat, rows 25 pixels high, columns sharing the width.
void setUpOneRowGrid(QTableWidget* grid, const QStringList& captions);

// The two messages of a failed norm lookup: the lookup's own, then that the work cannot go on.
void showScoringFailure(QWidget* parent, const QString& lookupMessage);

// The module's logo: a small sten profile.
QPixmap quindarLogo(int size);

} // namespace quindar
