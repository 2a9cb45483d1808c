// The library's two exports. The shell loads the library for one call and unloads it right after, so everything
// made here is gone when the call returns: no deferred deletion, timer or connection outlives it.
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Export_Unit.h"
#include "Main_Frm.h"
#include "ManParams.h"
#include "Report_Unit.h"

#include <QApplication>
#include <QProgressDialog>

using namespace sarvik;

namespace {

bool mainWindowOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MainSarvik_Form"))
            return true;
    return false;
}

// Runs one export call: an unforeseen error ends in the general error box, and a missing folder in its own box.
// Objects that Qt deletes later (the editors of item views) go before the call returns and the library is unloaded.
template <class F>
void boundary(F&& call)
{
    try {
        call();
    } catch (const dovrel::FolderMissing& e) {
        dovrel::Dialogs::error(dovrel::callerWindow(), e.message());
    } catch (const std::exception& e) {
        dovrel::reportUnforeseen(dovrel::callerWindow(), &e);
    } catch (...) {
        dovrel::reportUnforeseen(dovrel::callerWindow(), nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    if (!QApplication::instance() || mainWindowOpen())
        return 0;
    bool stored = false;
    boundary([&] {
        TSarvik_Data data;
        data.setExaminee(params);
        // A result stored before an error counts all the same.
        struct Read {
            bool& stored;
            const TSarvik_Data& data;
            ~Read() { stored = data.ResultStored; }
        } read{stored, data};
        TMainSarvik_Form form(data);
        form.ShowModal();
    });
    return stored ? 1 : 0;
}

extern "C" DOVREL_EXPORT uint8_t DOVREL_CALL StoredResults(const int32_t* Ids, int32_t Count, uint8_t* Stored)
{
    return dovrel::answerStoredResults(Ids, Count, Stored, &TSarvik_Data::examineesWithResult);
}

extern "C" DOVREL_EXPORT uint8_t DOVREL_CALL ProtectResults(uint8_t Protect)
{
    return dovrel::answerProtectResults(Protect, &TSarvik_Data::protectResults);
}

extern "C" DOVREL_EXPORT uint8_t DOVREL_CALL ResearchData(int32_t IdDb, void* Context,
                                                          ResearchProgressFunction Progress,
                                                          ResearchReceiveFunction Receive)
{
    if (!QApplication::instance() || mainWindowOpen())
        return 0;
    uint8_t handedOver = 0;
    boundary([&] {
        TSarvik_Data data;
        handedOver = dovrel::research::answerResearchData(
            IdDb, Context, Progress, Receive, [&](int idDb, const dovrel::research::CountProgress& progress) {
                return CollectResearchData(data, idDb, progress);
            });
    });
    return handedOver;
}

extern "C" DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName)
{
    if (!QApplication::instance())
        return 0;
    boundary([&] {
        TSarvik_Data data;
        dovrel::requireDbFolder();
        // A large database takes seconds: the progress shows from half a second on.
        QProgressDialog progress(QStringLiteral("Подготовка списка тестируемых..."), QString(), 0, 1,
                                 dovrel::callerWindow());
        progress.setWindowTitle(QStringLiteral("Экспорт в Excel"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(500);
        progress.setAutoClose(false);
        ExportAllExaminees(data, IdDb, QString::fromUtf8(DbName ? DbName : ""), [&](int done, int total) {
            if (done % 100 == 0 || done == total) {
                progress.setMaximum(total);
                progress.setValue(done);
            }
        });
    });
    return 0;
}
