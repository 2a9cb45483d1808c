// The library's exports: the shell loads Quindar.so for one call of ShowWind or ExportToExcel and unloads it right
// after, so everything made here is freed before the call returns, and no exception crosses back into the shell.

#include "Data_Frm.h"
#include "Excel_Unit.h"
#include "Main_Frm.h"
#include "Report_Unit.h"
#include "Ui_Unit.h"

#include "Clock.h"
#include "Dialogs.h"
#include "ManParams.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>

namespace {

using quindar::TQuindar_Data;

// The shell never calls twice at once; a call made from inside a running one is refused.
bool running = false;

class RunningCall {
public:
    RunningCall() { running = true; }
    ~RunningCall()
    {
        running = false;
        // Objects Qt deletes later must go while the library's code is still loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// A folder the call needs is missing: told to the user, and the call goes no further.
bool folderExists(const QString& module)
{
    try {
        dovrel::requireDbFolder(module);
        return true;
    } catch (const dovrel::FolderMissing& e) {
        dovrel::Dialogs::error(dovrel::callerWindow(), e.message());
        return false;
    }
}

bool showWindow(const ManParams& params)
{
    if (params.Sex == nullptr || params.Age < 16) {
        dovrel::Dialogs::error(dovrel::callerWindow(), QStringLiteral("Не определен пол или не верный возраст!"));
        return false;
    }
    if (running)
        return false;
    RunningCall call;
    if (!folderExists(QStringLiteral("Quindar")))
        return false;
    TQuindar_Data data;
    data.setExaminee(params);
    {
        quindar::TMainQuindar_Form main(data);
        main.exec();
    }
    return data.ResultStored;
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
    QString message;
    const bool scored = quindar::CollectDatabaseRows(data, idDb, rows, message, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    progress.reset();
    if (!scored) {
        if (!message.isEmpty())
            quindar::showScoringFailure(dovrel::callerWindow(), message);
        return;
    }
    quindar::ShowWorkbook(QStringLiteral("Quindar_DB.json"), QStringLiteral("Опросник Кеттелла - ") + dbName,
                          [&](dovrel::ToExcel&, dovrel::Worksheet& sheet) {
                              quindar::FillDatabaseSheet(sheet, dbName, dovrel::now(), rows);
                          });
}

void exportAll(int idDb, const QString& dbName)
{
    if (running)
        return;
    RunningCall call;
    if (!folderExists(QStringLiteral("Quindar")))
        return;
    TQuindar_Data data;
    if (!folderExists({}))
        return;
    ExportAllExaminees(data, idDb, dbName);
}

} // namespace

extern "C" {

DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    bool stored = false;
    dovrel::guarded(dovrel::callerWindow(), [&] { stored = showWindow(params); });
    return stored ? 1 : 0;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName)
{
    dovrel::guarded(dovrel::callerWindow(), [&] { exportAll(IdDb, text(DbName)); });
    return 1;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ResearchData(int32_t IdDb, void* Context, ResearchProgressFunction Progress,
                                               ResearchReceiveFunction Receive)
{
    uint8_t handedOver = 0;
    dovrel::guarded(dovrel::callerWindow(), [&] {
        handedOver = dovrel::research::answerResearchData(
            IdDb, Context, Progress, Receive,
            [](int idDb, const dovrel::research::CountProgress& progress)
                -> std::optional<dovrel::research::TestResults> {
                if (running)
                    return std::nullopt;
                RunningCall call;
                if (!folderExists(QStringLiteral("Quindar")))
                    return std::nullopt;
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
