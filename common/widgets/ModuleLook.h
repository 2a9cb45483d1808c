#pragma once
#include <QIcon>

namespace dovrel {

// Pictures the module windows share, drawn rather than loaded: a module keeps no resources registered after the
// shell unloads it, and the desktop's icon theme may not have them.
QIcon helpIcon(int size = 22);        // a white question mark in a navy disc
QIcon spreadsheetIcon(int size = 20); // a small green-headed table

} // namespace dovrel
