// Built against a core library by the layer tests: must not compile, a core library has no widgets.
#include <QWidget>

QWidget* probeWidget = nullptr;
