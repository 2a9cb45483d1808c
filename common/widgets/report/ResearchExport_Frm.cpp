/*
 * Runs the research-data export. A dialog collects the folder, the start of the file names, the
 * files to write and whether names are included. runResearchExport then collects and writes the
 * data behind one progress window and lists what was written. updateState keeps the controls
 * consistent on every change and decides whether Экспорт is enabled. options() reads the controls
 * back, and accept() checks the folder and asks before replacing files. ProgressWindow hands out
 * one Progress callback per phase, all driving the same QProgressDialog and reporting
 * cancellation.
 */
#include "ResearchExport_Frm.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace dovrel::research {

namespace {

QCheckBox* check(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    // The objectName is the plain ASCII name given, so the boxes can be found by name.
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

TResearchExport_Form::TResearchExport_Form(const ExportOptions& initial, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ResearchExport_Form"));
    setWindowTitle(QStringLiteral("Экспорт данных для исследования"));

    auto* placeBox = new QGroupBox(QStringLiteral("Куда записать"), this);
    // The folder is shown with native separators; options() converts it back.
    Folder_Edit = new QLineEdit(QDir::toNativeSeparators(initial.folder), placeBox);
    Folder_Edit->setObjectName(QStringLiteral("Folder_Edit"));
    Folder_Edit->setMinimumWidth(320);
    Folder_Button = new QPushButton(QStringLiteral("Обзор..."), placeBox);
    Folder_Button->setObjectName(QStringLiteral("Folder_Button"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(Folder_Edit, 1);
    folderRow->addWidget(Folder_Button);
    Name_Edit = new QLineEdit(initial.baseName, placeBox);
    Name_Edit->setObjectName(QStringLiteral("Name_Edit"));
    Name_Edit->setMaxLength(100);
    // Latin letters, digits, "_", "-", ".": names that R, SPSS and Python open in any locale (isPortableName).
    Name_Edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_][A-Za-z0-9_.-]*")), Name_Edit));
    Name_Edit->setToolTip(QStringLiteral("Латинские буквы, цифры, «_», «-» и «.»"));
    auto* placeLayout = new QFormLayout(placeBox);
    placeLayout->addRow(QStringLiteral("Папка:"), folderRow);
    placeLayout->addRow(QStringLiteral("Начало имён файлов:"), Name_Edit);

    auto* filesBox = new QGroupBox(QStringLiteral("Файлы"), this);
    Wide_Check = check(filesBox, "Wide_Check", QStringLiteral("Таблица: строка на тестируемого (CSV)"));
    Long_Check = check(filesBox, "Long_Check", QStringLiteral("Таблица: строка на тестируемого и шкалу (CSV)"));
    Codebook_Check = check(filesBox, "Codebook_Check", QStringLiteral("Описание переменных (CSV)"));
    Spss_Check = check(filesBox, "Spss_Check", QStringLiteral("Синтаксис SPSS для загрузки с подписями (.sps)"));
    R_Check = check(filesBox, "R_Check", QStringLiteral("Сценарий R для загрузки с подписями (.R)"));
    auto* filesLayout = new QVBoxLayout(filesBox);
    for (QCheckBox* box : {Wide_Check, Long_Check, Codebook_Check, Spss_Check, R_Check})
        filesLayout->addWidget(box);
    // A linear search, so the order and any repeats in `initial.files` do not matter.
    auto has = [&](ExportFile f) {
        return std::find(initial.files.begin(), initial.files.end(), f) != initial.files.end();
    };
    Wide_Check->setChecked(has(ExportFile::Wide));
    Long_Check->setChecked(has(ExportFile::Long));
    Codebook_Check->setChecked(has(ExportFile::Codebook));
    Spss_Check->setChecked(has(ExportFile::Spss));
    R_Check->setChecked(has(ExportFile::R));

    auto* privacyBox = new QGroupBox(QStringLiteral("Личные данные"), this);
    Fio_Check = check(privacyBox, "Fio_Check", QStringLiteral("включить ФИО"));
    Fio_Check->setChecked(initial.includeNames);
    Groups_Check = check(privacyBox, "Groups_Check", QStringLiteral("включить названия групп"));
    // Including names forces group names on, by the same rule updateState keeps.
    Groups_Check->setChecked(initial.includeNames || initial.includeGroupNames);
    Privacy_Label = new QLabel(privacyBox);
    Privacy_Label->setObjectName(QStringLiteral("Privacy_Label"));
    Privacy_Label->setWordWrap(true);
    auto* privacyLayout = new QVBoxLayout(privacyBox);
    privacyLayout->addWidget(Fio_Check);
    privacyLayout->addWidget(Groups_Check);
    privacyLayout->addWidget(Privacy_Label);

    auto* buttons = new QDialogButtonBox(this);
    OK_Button = buttons->addButton(QStringLiteral("Экспорт"), QDialogButtonBox::AcceptRole);
    OK_Button->setObjectName(QStringLiteral("OK_Button"));
    OK_Button->setDefault(true);
    Cancel_Button = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    Cancel_Button->setObjectName(QStringLiteral("Cancel_Button"));
    // This is the class's own accept(), so Экспорт goes through the folder and overwrite checks
    // first.
    connect(buttons, &QDialogButtonBox::accepted, this, &TResearchExport_Form::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TResearchExport_Form::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(placeBox);
    layout->addWidget(filesBox);
    layout->addWidget(privacyBox);
    layout->addWidget(buttons);

    connect(Folder_Button, &QPushButton::clicked, this, &TResearchExport_Form::chooseFolder);
    // The codebook, SPSS and R boxes are not connected, because nothing updateState computes
    // depends on them.
    for (QCheckBox* box : {Wide_Check, Long_Check, Fio_Check, Groups_Check})
        connect(box, &QCheckBox::toggled, this, &TResearchExport_Form::updateState);
    connect(Name_Edit, &QLineEdit::textChanged, this, &TResearchExport_Form::updateState);
    connect(Folder_Edit, &QLineEdit::textChanged, this, &TResearchExport_Form::updateState);
    // Run once so the enabled states and the privacy text match the initial options before the
    // window shows.
    updateState();
    // The explanation may take several lines: the window is as tall as it needs at its width.
    resize(560, sizeHint().height());
}

QString TResearchExport_Form::privacyText(bool names, bool groupNames)
{
    // With names included, group names are always included too, so one text covers both.
    if (names)
        return QStringLiteral("В файлы будут записаны ФИО и названия групп. Такие файлы содержат персональные "
                              "данные: храните и передавайте их так же, как личные дела тестируемых.");
    const QString common = QStringLiteral(
        "ФИО и номера тестируемых в базе в файлы не записываются: каждый тестируемый получает случайный код, "
        "свой в каждой выгрузке, а строки перемешаны. ");
    if (groupNames)
        return common + QStringLiteral("Названия групп записываются: проверьте, что они не называют людей, иначе "
                                       "по файлам можно будет узнать, кто есть кто.");
    return common + QStringLiteral("Вместо названий групп записываются их номера. Без отметки «включить ФИО» по "
                                   "файлам нельзя установить личность тестируемого: в них остаются только пол, "
                                   "возраст, даты тестирования и баллы.");
}

ExportOptions TResearchExport_Form::options() const
{
    ExportOptions o;
    o.folder = QDir::fromNativeSeparators(Folder_Edit->text().trimmed());
    o.baseName = Name_Edit->text().trimmed();
    // Cleared so the list holds only the boxes ticked here, whatever ExportOptions starts with.
    o.files.clear();
    const std::pair<QCheckBox*, ExportFile> boxes[] = {{Wide_Check, ExportFile::Wide},
                                                       {Long_Check, ExportFile::Long},
                                                       {Codebook_Check, ExportFile::Codebook},
                                                       {Spss_Check, ExportFile::Spss},
                                                       {R_Check, ExportFile::R}};
    for (const auto& [box, file] : boxes)
        if (box->isChecked() && box->isEnabled())
            o.files.push_back(file);
    o.includeNames = Fio_Check->isChecked();
    o.includeGroupNames = Groups_Check->isChecked();
    return o;
}

void TResearchExport_Form::updateState()
{
    // Names imply group names; the syntax files and the codebook describe the tables, so they need one.
    Groups_Check->setEnabled(!Fio_Check->isChecked());
    // Ticking Groups emits toggled and runs updateState again. That nested run finds Groups
    // already ticked and changes nothing more, so the recursion stops.
    if (Fio_Check->isChecked())
        Groups_Check->setChecked(true);
    const bool table = Wide_Check->isChecked() || Long_Check->isChecked();
    for (QCheckBox* box : {Codebook_Check, Spss_Check, R_Check})
        box->setEnabled(table);
    Privacy_Label->setText(privacyText(Fio_Check->isChecked(), Groups_Check->isChecked()));
    // The folder only has to be non-empty here; whether it exists is checked in accept().
    OK_Button->setEnabled(table && isPortableName(Name_Edit->text().trimmed()) &&
                          !Folder_Edit->text().trimmed().isEmpty());
}

void TResearchExport_Form::chooseFolder()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для данных исследования"), Folder_Edit->text());
    // An empty result means the user cancelled, and the edit keeps its text.
    if (!folder.isEmpty())
        Folder_Edit->setText(QDir::toNativeSeparators(folder));
}

void TResearchExport_Form::accept()
{
    const ExportOptions o = options();
    if (!QFileInfo(o.folder).isDir()) {
        Dialogs::refusal(this, QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(o.folder)));
        // The dialog stays open so the user can correct the folder.
        return;
    }
    QStringList existing;
    // Only the files that will be written are checked, and they are listed by file name alone.
    for (ExportFile f : o.files)
        if (QFileInfo::exists(exportPath(o, f)))
            existing << QFileInfo(exportPath(o, f)).fileName();
    if (!existing.isEmpty() &&
        !Dialogs::ask(
            this, QStringLiteral("В папке уже есть файлы:\n%1\n\nЗаменить их?").arg(existing.join(QLatin1Char('\n'))),
            QStringLiteral("Подтверждение замены"), true))
        return;
    QDialog::accept();
}

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title)
    : dialog_(std::make_unique<QProgressDialog>(parent))
{
    dialog_->setObjectName(QStringLiteral("Export_Progress"));
    dialog_->setWindowTitle(title);
    dialog_->setCancelButtonText(QStringLiteral("Отмена"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    // The window appears only if the work looks like it will take longer than half a second.
    dialog_->setMinimumDuration(500);
    // Reaching the maximum in one phase must not reset or hide the dialog, because the next phase
    // reuses it.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
}

ProgressWindow::~ProgressWindow() = default;

Progress ProgressWindow::phase(const QString& label)
{
    dialog_->setLabelText(label);
    // The callback holds a raw pointer, so it must not be called after the ProgressWindow is
    // destroyed.
    return [dialog = dialog_.get()](qint64 done, qint64 total) {
        // The bar counts in ints; a larger count is scaled down.
        const qint64 scale = total / std::numeric_limits<int>::max() + 1;
        dialog->setMaximum(static_cast<int>(std::max<qint64>(total / scale, 1)));
        dialog->setValue(static_cast<int>(std::min(done, total) / scale));
        // setValue on a modal progress dialog processes events, so a click on Отмена is seen here;
        // false tells the caller to stop.
        return !dialog->wasCanceled();
    };
}

bool ProgressWindow::cancelled() const
{
    return dialog_->wasCanceled();
}

bool runResearchExport(QWidget* parent, ExportOptions& options, const Collect& collect)
{
    // `options` is in and out. When the user cancels, the caller keeps only this filled-in folder.
    if (options.folder.isEmpty())
        options.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    TResearchExport_Form form(options, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The choices are stored before the work starts, so they are kept even if the export then
    // fails.
    options = form.options();
    QStringList written;
    const bool ok = guarded(parent, [&] {
        ProgressWindow progress(parent, QStringLiteral("Экспорт данных для исследования"));
        const std::optional<Dataset> data =
            collect(progress.phase(QStringLiteral("Расчет результатов тестируемых...")));
        // Returning here leaves `written` empty, so the function reports false and shows no
        // notice.
        if (!data || progress.cancelled())
            return;
        written = writeResearchExport(*data, options, progress.phase(QStringLiteral("Запись файлов...")));
    });
    // False after a failure, a cancellation, or when no file was written.
    if (!ok || written.isEmpty())
        return false;
    QStringList names;
    for (const QString& path : written)
        names << QFileInfo(path).fileName();
    // The notice names the folder once and lists only the file names.
    Dialogs::notice(parent, QStringLiteral("Данные для исследования записаны в папку «%1»:\n%2")
                                .arg(QDir::toNativeSeparators(options.folder), names.join(QLatin1Char('\n'))));
    return true;
}

} // namespace dovrel::research
