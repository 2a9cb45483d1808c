// The library's exports: the shell loads Quindar.so for one call of ShowWind or ExportToExcel and unloads it right
// after, so everything made here is freed before the call returns, and no exception crosses back into the shell.

#include "Data_Frm.h"
#include "Excel_Unit.h"
#include "Main_Frm.h"
#include "Report_Unit.h"
#include "Ui_Unit.h"

#include "Clock.h"
#include "Dialogs.h"
#include "Errors.h"
#include "ManParams.h"
#include "ModuleCall.h"

#include <QProgressDialog>

#include <optional>

namespace {

using quindar::TQuindar_Data;

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// A refused examinee touches no table: the data opens only after the checks.
void showWindow(std::optional<TQuindar_Data>& data, const ManParams& params)
{
    if (params.Sex == nullptr || params.Age < 16) {
        dovrel::Dialogs::error(dovrel::callerWindow(), QStringLiteral("Не определен пол или не верный возраст!"));
        return;
    }
    dovrel::requireDbFolder(QStringLiteral("Quindar"));
    data.emplace().setExaminee(params);
    quindar::TMainQuindar_Form main(*data);
    main.exec();
}

// Scores every tested examinee of the database (a progress window appears when that takes more than a moment) and
// shows their primary stens in a workbook; a scoring failure or a cancel leaves no workbook.
void ExportAllExaminees(TQuindar_Data& data, int idDb, const QString& dbName)
{
    QProgressDialog progress(dovrel::callerWindow());
    progress.setObjectName(QStringLiteral("Export_Progress"));
    progress.setWindowTitle(QStringLiteral("Экспорт в Excel"));
    progress.setLabelText(QStringLiteral("Расчет результатов тестируемых..."));
    progress.setCancelButtonText(QStringLiteral("Отмена"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    dovrel::CellBlock rows;
    bool scored = false;
    try {
        scored = quindar::CollectDatabaseRows(data, idDb, rows, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    } catch (const dovrel::ScoringError& error) {
        progress.reset();
        quindar::showScoringFailure(dovrel::callerWindow(), error.message());
        return;
    }
    progress.reset();
    if (!scored)
        return;
    quindar::ShowWorkbook(QStringLiteral("Quindar_DB.json"), QStringLiteral("Опросник Кеттелла - ") + dbName,
                          [&](dovrel::ToExcel&, dovrel::Worksheet& sheet) {
                              quindar::FillDatabaseSheet(sheet, dbName, dovrel::now(), rows);
                          });
}

void exportAll(int idDb, const QString& dbName)
{
    dovrel::requireDbFolder(QStringLiteral("Quindar"));
    TQuindar_Data data;
    dovrel::requireDbFolder();
    ExportAllExaminees(data, idDb, dbName);
}

} // namespace

extern "C" {

DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    std::optional<TQuindar_Data> data;
    dovrel::moduleCall([&] { showWindow(data, params); });
    return data && data->ResultStored ? 1 : 0;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName)
{
    dovrel::moduleCall([&] { exportAll(IdDb, text(DbName)); });
    return 1;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ResearchData(int32_t IdDb, void* Context, ResearchProgressFunction Progress,
                                               ResearchReceiveFunction Receive)
{
    uint8_t handedOver = 0;
    dovrel::moduleCall([&] {
        handedOver = dovrel::research::answerResearchData(
            IdDb, Context, Progress, Receive, [](int idDb, const dovrel::research::CountProgress& progress) {
                dovrel::requireDbFolder(QStringLiteral("Quindar"));
                TQuindar_Data data;
                return quindar::CollectResearchData(data, idDb, progress);
            });
    });
    return handedOver;
}

DOVREL_EXPORT uint8_t DOVREL_CALL StoredResults(const int32_t* Ids, int32_t Count, uint8_t* Stored)
{
    return dovrel::answerStoredResults(Ids, Count, Stored, &TQuindar_Data::examineesWithResult);
}

DOVREL_EXPORT uint8_t DOVREL_CALL ProtectResults(uint8_t Protect)
{
    return dovrel::answerProtectResults(Protect, &TQuindar_Data::protectResults);
}

} // extern "C"
