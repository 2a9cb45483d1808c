// The library's exports: the shell loads Colvane.so for one call of ShowWind or ExportToExcel and unloads it right
// after. Nothing may escape these functions: every exception is caught here and shown in the unforeseen-error box,
// and every object, window and connection the call makes is gone when it returns.

#include "Data_Frm.h"
#include "Dialogs.h"
#include "Excel_Unit.h"
#include "FormParts.h"
#include "Main_Frm.h"
#include "ManParams.h"
#include "Report_Unit.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>

using namespace dovrel;
using namespace dovrel::colvane;

namespace {

// Opens the module database; a missing module folder is told to the user and ends the call.
std::unique_ptr<TColvane_Data> openData()
{
    try {
        return std::make_unique<TColvane_Data>();
    } catch (const FolderMissing& e) {
        Dialogs::error(callerWindow(), e.message(), ru("Ошибка"));
        return nullptr;
    }
}

bool mainWindowOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MainColvane_Form"))
            return true;
    return false;
}

uint8_t showWind(const ManParams& params)
{
    if (mainWindowOpen())
        return 0;
    const std::unique_ptr<TColvane_Data> data = openData();
    if (!data)
        return 0;
    data->setExaminee(params);
    guarded(callerWindow(), [&] {
        TMainColvane_Form main(*data);
        main.runModal();
    });
    return data->ResultStored ? 1 : 0;
}

uint8_t exportToExcel(int32_t idDb, const char* dbName)
{
    const std::unique_ptr<TColvane_Data> data = openData();
    if (!data)
        return 1;
    std::vector<ShellExaminee> examinees;
    try {
        examinees = data->testedExaminees(idDb);
    } catch (const FolderMissing& e) {
        Dialogs::error(callerWindow(), e.message(), ru("Ошибка"));
        return 1;
    }
    // A large database takes a moment: the dialog shows itself once the work lasts longer than half a second.
    QProgressDialog progress(ru("Подготовка таблицы результатов..."), QString(), 0, int(examinees.size()),
                             callerWindow());
    progress.setWindowTitle(ru("Тест М.Люшера"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAttribute(Qt::WA_QuitOnClose, false);
    progress.setMinimumDuration(500);
    const CellBlock block =
        ExamineesBlock(*data, examinees, [&progress](int done) { progress.setValue(done); });
    ExportExaminees(block, QString::fromUtf8(dbName ? dbName : ""));
    return 1;
}

std::optional<research::TestResults> researchData(int idDb, const research::CountProgress& progress)
{
    if (mainWindowOpen())
        return std::nullopt;
    const std::unique_ptr<TColvane_Data> data = openData();
    if (!data)
        return std::nullopt;
    try {
        return CollectResearchData(*data, idDb, progress);
    } catch (const FolderMissing& e) {
        Dialogs::error(callerWindow(), e.message(), ru("Ошибка"));
        return std::nullopt;
    }
}

} // namespace

extern "C" {

DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    uint8_t result = 0;
    guarded(callerWindow(), [&] { result = showWind(params); });
    return result;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName)
{
    uint8_t result = 1;
    guarded(callerWindow(), [&] { result = exportToExcel(IdDb, DbName); });
    return result;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ResearchData(int32_t IdDb, void* Context, ResearchProgressFunction Progress,
                                               ResearchReceiveFunction Receive)
{
    uint8_t handedOver = 0;
    guarded(callerWindow(),
            [&] { handedOver = research::answerResearchData(IdDb, Context, Progress, Receive, researchData); });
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
