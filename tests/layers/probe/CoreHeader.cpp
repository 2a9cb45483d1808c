// Built against a core library by the layer tests: must compile, so a failing widget probe fails for its header.
#include "Database.h"
#include "ToExcel.h"

#include <QImage>

bool probeCore = dovrel::isIdentifier(QStringLiteral("FIO")) && QImage().isNull();
