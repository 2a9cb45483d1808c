// The windows of reports and of the research export, built offscreen and driven as a user would.
#include "ReportPrint.h"
#include "ResearchExport_Frm.h"
#include "Samples.h"
#include "Modal.h"
#include "TestSupport.h"

#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>

#include <gtest/gtest.h>

#include <functional>

using namespace dovrel;
using namespace dovrel::research;
using dovrel::test::shoot;
using dovrel::test::whenModal;

namespace {

Dataset smallData()
{
    // Twelve examinees, as in the sample export.
    return sample::dataset(12);
}

TEST(ResearchExportWindow, TicksDecideWhatIsWrittenAndTheTextSaysSo)
{
    ExportOptions initial;
    initial.folder = QDir::tempPath();
    TResearchExport_Form form(initial);
    form.show();
    // `shoot` saves a screenshot of the form as shown.
    shoot(form, QStringLiteral("research_export.png"));
    EXPECT_FALSE(form.Fio_Check->isChecked());
    EXPECT_FALSE(form.Groups_Check->isChecked());
    EXPECT_TRUE(form.Groups_Check->isEnabled());
    EXPECT_TRUE(form.Privacy_Label->text().contains(QStringLiteral("нельзя установить личность")));
    // With the default ticks, five files are chosen.
    EXPECT_EQ(form.options().files.size(), 5u);

    form.Groups_Check->setChecked(true);
    EXPECT_TRUE(form.Privacy_Label->text().contains(QStringLiteral("проверьте, что они не называют людей")));
    form.Groups_Check->setChecked(false);

    // Ticking names forces groups to be ticked and locks that box, because names already identify
    // people.
    form.Fio_Check->setChecked(true);
    shoot(form, QStringLiteral("research_export_names.png"));
    EXPECT_TRUE(form.Groups_Check->isChecked());
    EXPECT_FALSE(form.Groups_Check->isEnabled());
    EXPECT_TRUE(form.Privacy_Label->text().contains(QStringLiteral("персональные данные")));
    EXPECT_TRUE(form.options().includeNames);

    // With neither the wide nor the long table ticked, there is nothing to export. OK and the R
    // box are disabled and the file list is empty.
    form.Wide_Check->setChecked(false);
    form.Long_Check->setChecked(false);
    EXPECT_FALSE(form.OK_Button->isEnabled());
    EXPECT_FALSE(form.R_Check->isEnabled());
    EXPECT_TRUE(form.options().files.empty());
    form.Long_Check->setChecked(true);
    EXPECT_TRUE(form.OK_Button->isEnabled());
    // The long table alone brings in the codebook, SPSS and R files.
    EXPECT_EQ(form.options().files,
              (std::vector<ExportFile>{ExportFile::Long, ExportFile::Codebook, ExportFile::Spss, ExportFile::R}));
    form.Name_Edit->clear();
    EXPECT_FALSE(form.OK_Button->isEnabled());
    QString cyrillic = QStringLiteral("выгрузка");
    int position = 0;
    // The name validator rejects Cyrillic outright (`Invalid`), not merely `Intermediate`.
    EXPECT_EQ(form.Name_Edit->validator()->validate(cyrillic, position), QValidator::Invalid)
        << "only names that every program opens";
}

TEST(ResearchExportWindow, RefusesAMissingFolderAndAsksBeforeReplacing)
{
    // `ScriptedDialogs` records each message box that is shown and answers it with the answer
    // queued through `answer`.
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ExportOptions initial;
    initial.folder = dir.filePath(QStringLiteral("нет"));
    TResearchExport_Form form(initial);
    form.OK_Button->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Warning);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("не найдена")));

    form.Folder_Edit->setText(QDir::toNativeSeparators(dir.path()));
    // Creates the SPSS file that the export would write in the now-valid folder, so OK has
    // something to replace.
    QFile existing(exportPath(form.options(), ExportFile::Spss));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    dialogs.answer(BoxAnswer::No);
    form.OK_Button->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(dialogs.last().text.contains(QFileInfo(existing).fileName()));
    // The replace question defaults to "No". Answering "No" keeps the form open; answering "Yes"
    // accepts it.
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    dialogs.answer(BoxAnswer::Yes);
    form.OK_Button->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(ResearchExportCommand, WritesTheChosenFilesAndSaysWhere)
{
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ExportOptions options;
    // The callback runs when the form opens modally inside `runResearchExport`. It sets the folder
    // and name and unticks SPSS before clicking OK.
    whenModal<TResearchExport_Form>([&](TResearchExport_Form& form) {
        form.Folder_Edit->setText(dir.path());
        form.Name_Edit->setText(QStringLiteral("gruppa_2025"));
        form.Spss_Check->setChecked(false);
        form.OK_Button->click();
    });
    int collected = 0;
    // The data is collected exactly once, after the form is accepted. `options` comes back holding
    // the name typed in the form.
    EXPECT_TRUE(runResearchExport(nullptr, options, [&](const Progress& progress) {
        ++collected;
        EXPECT_TRUE(progress(1, 1));
        return std::optional<Dataset>(smallData());
    }));
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(options.baseName, QStringLiteral("gruppa_2025"));
    // Five default files minus SPSS leaves four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("gruppa_2025_wide.csv"))));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Information);
    // The closing notice names the folder, in native separators, and the files written.
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(dir.path())));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("gruppa_2025.R")));
}

// "Отмена" in the progress window stops the work: no file, no notice.
TEST(ResearchExportCommand, CancelInTheProgressWindowWritesNothing)
{
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ExportOptions options;
    options.folder = dir.path();
    whenModal<TResearchExport_Form>([](TResearchExport_Form& form) { form.OK_Button->click(); });
    bool refused = false;
    EXPECT_FALSE(runResearchExport(nullptr, options, [&](const Progress& progress) -> std::optional<Dataset> {
        // Before cancel, progress reports true, meaning work continues.
        EXPECT_TRUE(progress(0, 10));
        QProgressDialog* window = nullptr;
        // The progress window is found among top-level widgets by its object name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Export_Progress"))
                window = qobject_cast<QProgressDialog*>(w);
        EXPECT_NE(window, nullptr);
        if (window)
            window->cancel();
        // After cancel, progress returns false. The export then returns false, writes no file and
        // shows no notice, even though data was returned.
        refused = !progress(1, 10);
        return smallData();
    }));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(ReportWindows, SavePdfWritesTheChosenFile)
{
    QTemporaryDir dir;
    const report::Report report = sample::colvaneReport();
    const QString path = dir.filePath(QStringLiteral("отчёт.pdf"));
    // Checks that the dialog is a save dialog with the expected name, then selects the target path
    // and accepts it through the slot.
    whenModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("SavePdf_Dialog"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        dialog.selectFile(path);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_TRUE(report::saveReportPdf(nullptr, report, dir.path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(5), QByteArray("%PDF-"));

    // Rejecting the dialog makes `saveReportPdf` return false.
    whenModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(report::saveReportPdf(nullptr, report, dir.path()));
}

TEST(ReportWindows, SuggestedNameHoldsNoForbiddenCharacters)
{
    report::Report report = sample::quindarReport();
    // The name joins the examinee's name, the test name and the test date with em dashes.
    EXPECT_EQ(report::suggestedPdfName(report),
              QStringLiteral("Иванова Анна Сергеевна — 16-факторный личностный опросник — 5 марта 2025.pdf"));
    // Slash, colon, double quotes, asterisk and question mark each become an underscore. The
    // trailing period of the test name is kept. With the date empty, the last part and its dash
    // are dropped.
    report.examinee.fio = QStringLiteral("Ли/Чен: \"А*\"?");
    report.testName = QStringLiteral("Тест.");
    report.examinee.testDate.clear();
    EXPECT_EQ(report::suggestedPdfName(report), QStringLiteral("Ли_Чен_ _А___ — Тест.pdf"));
}

// The print preview shows the report on one page, as it will print.
TEST(ReportWindows, PrintPreviewShowsTheReport)
{
    ScriptedDialogs dialogs;
    int pages = 0;
    whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("Print_Preview"));
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        EXPECT_NE(preview, nullptr);
        if (preview) {
            // `updatePreview` is called so that `pageCount` reflects the rendered report.
            preview->updatePreview();
            pages = preview->pageCount();
            shoot(dialog, QStringLiteral("print_preview.png"));
        }
        dialog.reject();
    });
    report::printReport(nullptr, sample::sarvikReport());
    EXPECT_EQ(pages, 1);
    // Printing the preview must raise no message box.
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
