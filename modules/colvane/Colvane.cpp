// The library's exports: the shell loads Colvane.so for one call of ShowWind or ExportToExcel and unloads it right
// after; each export's work runs inside moduleCall, so nothing escapes it.

#include "Data_Frm.h"
#include "Dialogs.h"
#include "Excel_Unit.h"
#include "Main_Frm.h"
#include "ManParams.h"
#include "ModuleCall.h"
#include "Report_Unit.h"

#include <QProgressDialog>

#include <optional>

using namespace dovrel;
using namespace dovrel::colvane;

namespace {

void exportToExcel(int32_t idDb, const char* dbName)
{
    TColvane_Data data;
    const std::vector<ShellExaminee> examinees = data.testedExaminees(idDb);
    // A large database takes a moment: the dialog shows itself once the work lasts longer than half a second.
    QProgressDialog progress(QStringLiteral("Подготовка таблицы результатов..."), QString(), 0, int(examinees.size()),
                             callerWindow());
    progress.setWindowTitle(QStringLiteral("Тест М.Люшера"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAttribute(Qt::WA_QuitOnClose, false);
    progress.setMinimumDuration(500);
    const CellBlock block = ExamineesBlock(data, examinees, [&progress](int done) { progress.setValue(done); });
    ExportExaminees(block, QString::fromUtf8(dbName ? dbName : ""));
}

} // namespace

extern "C" {

DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    std::optional<TColvane_Data> data;
    moduleCall([&] {
        data.emplace().setExaminee(params);
        TMainColvane_Form main(*data);
        main.runModal();
    });
    return data && data->ResultStored ? 1 : 0;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName)
{
    moduleCall([&] { exportToExcel(IdDb, DbName); });
    return 1;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ResearchData(int32_t IdDb, void* Context, ResearchProgressFunction Progress,
                                               ResearchReceiveFunction Receive)
{
    uint8_t handedOver = 0;
    moduleCall([&] {
        handedOver = research::answerResearchData(IdDb, Context, Progress, Receive,
                                                  [](int idDb, const research::CountProgress& progress) {
                                                      TColvane_Data data;
                                                      return CollectResearchData(data, idDb, progress);
                                                  });
    });
    return handedOver;
}

DOVREL_EXPORT uint8_t DOVREL_CALL StoredResults(const int32_t* Ids, int32_t Count, uint8_t* Stored)
{
    return answerStoredResults(Ids, Count, Stored, &TColvane_Data::examineesWithResult);
}

DOVREL_EXPORT uint8_t DOVREL_CALL ProtectResults(uint8_t Protect)
{
    return answerProtectResults(Protect, &TColvane_Data::protectResults);
}

} // extern "C"
