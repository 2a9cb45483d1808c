#include "ModuleCall.h"

#include "Dialogs.h"
#include "ModuleDatabase.h"
#include "SchemaUpgrade.h"
#include "SchemaUpgradeQuestion.h"

#include <QApplication>
#include <QEvent>

namespace dovrel {

namespace {
// The flag is the library's own: every module links its own copy of this kit and keeps its symbols to itself.
bool running = false;
// The user declined to upgrade a server database's schema: the call ends without another word.
struct NotUpgraded {};
} // namespace

bool moduleCall(const std::function<void()>& work)
{
    if (running || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    running = true;
    bool done = false;
    try {
        try {
            work();
        } catch (const SchemaUpgradeNeeded& need) {
            // Met when the module opens its database, before anything was done: asked, and done again.
            if (!agreeToSchemaUpgrade(callerWindow(), need))
                throw NotUpgraded();
            work();
        }
        done = true;
    } catch (const NotUpgraded&) {
    } catch (const FolderMissing& e) {
        Dialogs::error(callerWindow(), e.message());
    } catch (const std::exception& e) {
        reportUnforeseen(callerWindow(), &e);
    } catch (...) {
        reportUnforeseen(callerWindow(), nullptr);
    }
    running = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done;
}

} // namespace dovrel
