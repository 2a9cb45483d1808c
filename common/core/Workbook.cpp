/*
 * Runs one workbook export from start to finish and places a drawn chart into it. showWorkbook
 * builds the workbook from a template or blank, lets the caller fill it, and shows whatever was
 * built even when filling threw. It disconnects on every path and rethrows the first failure it
 * caught. addPicture saves a QImage as a PNG file and passes its path to the template's "AddPict1"
 * macro.
 */
#include "Workbook.h"

#include "Errors.h"
#include "ProgramFolder.h"

#include <QTemporaryDir>

#include <exception>

namespace dovrel {

QString showWorkbook(const QString& templateName, const QString& title, const std::function<void(ToExcel&)>& fill)
{
    ToExcel excel;
    excel.connect();
    std::exception_ptr failure;
    bool made = false;
    QString shown;
    try {
        if (templateName.isEmpty())
            excel.addBlankWorkbook();
        else
            excel.addWorkbook(programPath(QStringLiteral("Templates/") + templateName));
        // Set only once the workbook exists, so a failed template load skips visible().
        made = true;
        fill(excel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (made) {
        try {
            shown = excel.visible(title);
        } catch (...) {
            // A failure while filling wins over a later failure while showing, because the filling
            // failure is the cause the user needs.
            if (!failure)
                failure = std::current_exception();
        }
    }
    excel.disconnect();
    if (failure)
        std::rethrow_exception(failure);
    return shown;
}

void addPicture(ToExcel& excel, const QImage& picture, const QString& fileName)
{
    // The folder and the PNG in it are removed when this goes out of scope, after run() has
    // already read the file.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw SpreadsheetError(
            QStringLiteral("Не удалось создать временную папку для рисунка: %1.").arg(folder.errorString()));
    const QString path = folder.filePath(fileName);
    if (!picture.save(path, "PNG"))
        throw SpreadsheetError(QStringLiteral("Не удалось сохранить рисунок в файл «%1».").arg(path));
    excel.run(QStringLiteral("AddPict1"), path);
}

} // namespace dovrel
