/*
 * Loads Quindar.so on demand and calls its exports, and scripts the modal windows those calls
 * open. Module creates the library on the first lookup, casts each named export to its function
 * type and returns 0xFF when no function was found. Its unload runs deferred deletions before
 * unmapping and checks that the mapping is gone. ModalScript queues zero-time timers; tick
 * re-queues itself until the front step's window is the active modal widget, then runs that step.
 * When a window never comes, the remaining steps are dropped and modal widgets are closed one per
 * tick until the call returns.
 */
#include "ModuleHost.h"

#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLibrary>
#include <QTest>
#include <QTimer>

namespace quindar::test {

namespace {

// Counted in ticks, not milliseconds; waited_ returns to 0 each time a step runs.
constexpr int kMaxWait = 5000; // zero-time timer rounds a step may wait for its window

} // namespace

ManParams Examinee::params() const
{
    // With nullSex the sex pointer is null. Otherwise it points into this object's QByteArray,
    // valid only while the Examinee lives.
    return dovrel::test::manParams(id, fio, nullSex ? nullptr : sex.constData(), age, group, testDate);
}

Module::Module()
    : path_(dovrel::programPath(QStringLiteral("Quindar.so")))
{
}

Module::~Module()
{
    if (library_)
        unload();
}

QFunctionPointer Module::resolve(const char* name)
{
    // The QLibrary is created on the first export looked up and kept for later calls. A failed
    // load is recorded as a test failure and yields nullptr.
    if (!library_) {
        library_ = std::make_unique<QLibrary>(path_);
        if (!library_->load()) {
            ADD_FAILURE() << library_->errorString().toStdString();
            return nullptr;
        }
    }
    QFunctionPointer f = library_->resolve(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
}

uint8_t Module::showWind(const Examinee& examinee)
{
    const ManParams p = examinee.params();
    auto f = reinterpret_cast<ShowWindFunction>(resolve("ShowWind"));
    // When the export was not resolved, 0xFF is returned in place of the module's own result.
    return f ? f(p) : 0xFF;
}

uint8_t Module::exportToExcel(int idDb, const QByteArray& dbName)
{
    auto f = reinterpret_cast<ExportToExcelFunction>(resolve("ExportToExcel"));
    return f ? f(idDb, dbName.constData()) : 0xFF;
}

uint8_t Module::storedResults(const std::vector<int32_t>& ids, std::vector<uint8_t>& stored)
{
    auto f = reinterpret_cast<StoredResultsFunction>(resolve("StoredResults"));
    // stored is passed as a raw buffer and is not resized here, so the caller must size it to
    // match ids.
    return f ? f(ids.data(), static_cast<int32_t>(ids.size()), stored.data()) : 0xFF;
}

void Module::unload()
{
    if (!library_)
        return;
    // Objects queued with deleteLater are deleted while the library is still mapped, since their
    // code may belong to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(library_->unload()) << library_->errorString().toStdString();
    library_.reset();
    // A successful unload call is not enough: the file must also be gone from the process's
    // mappings.
    EXPECT_FALSE(dovrel::test::libraryMapped(path_)) << "Quindar.so stayed loaded after the call";
}

ModalScript& ModalScript::on(const QString& windowName, Action action)
{
    steps_.push_back({windowName, std::move(action)});
    return *this;
}

void ModalScript::start()
{
    // A zero-time timer fires only once an event loop runs, that is once the call under test
    // enters its modal loop.
    QTimer::singleShot(0, this, [this] { tick(); });
}

void ModalScript::tick()
{
    QWidget* active = QApplication::activeModalWidget();
    if (closing_) {
        // A step failed: close what is open so that the call under test returns.
        if (active) {
            // Closes one window per tick. A nested modal's parent becomes active next and is
            // closed on the following tick.
            active->close();
            QTimer::singleShot(0, this, [this] { tick(); });
        }
        return;
    }
    if (steps_.empty())
        return;
    // Either no modal window is up yet or another one is active; keep polling until the counter
    // runs out.
    if (!active || active->objectName() != steps_.front().window) {
        if (++waited_ > kMaxWait) {
            ADD_FAILURE() << "window " << steps_.front().window.toStdString() << " never came; active: "
                          << (active ? active->objectName().toStdString() : std::string("none"));
            // done() then reports true; the failure is carried by ADD_FAILURE alone.
            steps_.clear();
            closing_ = true;
        }
        QTimer::singleShot(0, this, [this] { tick(); });
        return;
    }
    waited_ = 0;
    // The step is taken off the queue before its action runs, so a modal loop opened by the action
    // sees the next step at the front.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // The next step is due even while this one blocks in a window it opened.
    QTimer::singleShot(0, this, [this] { tick(); });
    // May block inside a nested event loop; the tick queued above keeps the script going
    // meanwhile.
    step.action(active);
}

} // namespace quindar::test
