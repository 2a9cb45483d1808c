#pragma once
#include <QDate>
#include <QDateTime>

namespace dovrel {

// The one clock of the suite: today's date and the current time. Nothing else asks the system.
QDateTime now();
QDate today();

// Fixes the clock at a moment (tests); an invalid moment returns to the system clock.
// Kept on the application object, so module libraries share it.
void setClock(const QDateTime& moment);

} // namespace dovrel
