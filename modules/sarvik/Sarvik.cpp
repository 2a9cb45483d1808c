// The library's exports. The shell loads the library for one call and unloads it right after; each export's work
// runs inside moduleCall, so nothing escapes it and nothing Qt deletes later outlives it.
#include "Data_Frm.h"
#include "Dialogs.h"
#include "Export_Unit.h"
#include "Main_Frm.h"
#include "ManParams.h"
#include "ModuleCall.h"
#include "Report_Unit.h"

#include <QProgressDialog>

#include <optional>

using namespace sarvik;

extern "C" DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    // The data lives outside moduleCall so its ResultStored flag can be read after the call; it is
    // emplaced inside, so constructing it is part of the guarded work.
    std::optional<TSarvik_Data> data;
    dovrel::moduleCall([&] {
        data.emplace().setExaminee(params);
        TMainSarvik_Form form(*data);
        form.ShowModal();
    });
    // Returns 1 only when the data was created and a result was marked stored during the session;
    // 0 otherwise, including when the work failed.
    return data && data->ResultStored ? 1 : 0;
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
    // Stays 0 unless answerResearchData completes and returns a value.
    uint8_t handedOver = 0;
    dovrel::moduleCall([&] {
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
    dovrel::moduleCall([&] {
        TSarvik_Data data;
        dovrel::requireDbFolder();
        // A large database takes seconds: the progress shows from half a second on.
        QProgressDialog progress(QStringLiteral("Подготовка списка тестируемых..."), QString(), 0, 1,
                                 dovrel::callerWindow());
        progress.setWindowTitle(QStringLiteral("Экспорт в Excel"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(500);
        // Without auto-close, reaching the maximum does not hide the dialog in the middle of the
        // export.
        progress.setAutoClose(false);
        ExportAllExaminees(data, IdDb, QString::fromUtf8(DbName ? DbName : ""), [&](int done, int total) {
            // The bar is updated only every hundredth examinee and at the end. For a total of 250
            // that means updates at 100, 200 and 250, keeping redraws few on a large database.
            if (done % 100 == 0 || done == total) {
                progress.setMaximum(total);
                progress.setValue(done);
            }
        });
    });
    // The result is always 0, whatever the export did.
    return 0;
}
