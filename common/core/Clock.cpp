/*
 * Reads the current moment from a property of the application object when one is set, so tests and
 * loaded libraries share one fixed clock; otherwise the system time is used.
 */
#include "Clock.h"

#include "ManParams.h"

#include <QCoreApplication>
#include <QVariant>

namespace dovrel {

namespace {
constexpr const char* kProperty = ClockProperty;
}

QDateTime now()
{
    if (auto* app = QCoreApplication::instance()) {
        const QVariant set = app->property(kProperty);
        // Validity is tested because setClock stores an empty QVariant to return to the system
        // clock.
        if (set.isValid())
            return set.toDateTime();
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setClock(const QDateTime& moment)
{
    // Without an application object nothing is stored and now() keeps the system time.
    if (auto* app = QCoreApplication::instance())
        app->setProperty(kProperty, moment.isValid() ? QVariant(moment) : QVariant());
}

} // namespace dovrel
