/*
 * Drives the backup dialog: the user picks a parent folder and the label below it shows the name
 * of the new folder the copy goes into. OK writes the backup through DataBackup with a wait cursor
 * up and turns each exception type into its own message. Only a successful write records the
 * parent folder in the data folder's Dovrel.ini and accepts the dialog; the constructor reads that
 * value back, with fallbacks.
 */
#include "Backup_Frm.h"

#include "ButtonRow.h"
#include "Clock.h"
#include "DataBackup.h"
#include "Dialogs.h"
#include "Forms.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace dovrel;

namespace {

// Group "Backup", key "Folder" of the INI file.
const QString kSection = QStringLiteral("Backup/Folder");

// The settings file is Dovrel.ini inside the data folder, in INI format. QSettings cannot be
// copied; returning a prvalue works because C++17 elides the copy.
QSettings settingsOf(const QString& dataFolder)
{
    return QSettings(QDir(dataFolder).filePath(QStringLiteral("Dovrel.ini")), QSettings::IniFormat);
}

// The wait cursor while a backup is written, on every path.
struct WaitCursor {
    // The destructor restores the cursor on every way out of the scope, an exception included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TBackup_Form::TBackup_Form(const QString& dataFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , dataFolder_(dataFolder)
{
    setObjectName(QStringLiteral("Backup_Form"));
    setWindowTitle(QStringLiteral("Резервная копия"));

    auto* intro = new QLabel(
        QStringLiteral("Копия баз данных тестируемых, результатов тестов и настроек на один момент. Закрывать "
                       "программу не нужно. Базы данных с паролем остаются в копии зашифрованными. Восстанавливает "
                       "копию команда dovrel-restore."),
        this);
    intro->setWordWrap(true);

    auto* sourceCaption = new QLabel(QStringLiteral("Папка данных:"), this);
    auto* source = new QLabel(QDir::toNativeSeparators(dataFolder_), this);
    source->setObjectName(QStringLiteral("Data_Label"));
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    source->setWordWrap(true);

    Folder_Edit = new QLineEdit(this);
    Folder_Edit->setObjectName(QStringLiteral("Folder_Edit"));
    auto* folderCaption = new QLabel(QStringLiteral("&Куда записать:"), this);
    folderCaption->setBuddy(Folder_Edit);
    Browse_Button = new QPushButton(QStringLiteral("О&бзор..."), this);
    Browse_Button->setObjectName(QStringLiteral("Browse_Button"));
    Target_Label = new QLabel(this);
    Target_Label->setObjectName(QStringLiteral("Target_Label"));
    Target_Label->setWordWrap(true);

    const OkCancel okCancel = okCancelButtons(*this, {QStringLiteral("Ok_Button"), QStringLiteral("Cancel_Button")});
    Ok_Button = okCancel.ok;
    Cancel_Button = okCancel.cancel;

    auto* grid = new QGridLayout;
    grid->addWidget(sourceCaption, 0, 0);
    grid->addWidget(source, 0, 1, 1, 2);
    grid->addWidget(folderCaption, 1, 0);
    grid->addWidget(Folder_Edit, 1, 1);
    grid->addWidget(Browse_Button, 1, 2);
    grid->addWidget(Target_Label, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(okCancel.row);

    // The remembered folder is used only while it still exists as a directory; otherwise
    // Documents, and failing that the home folder.
    QString folder = settingsOf(dataFolder_).value(kSection).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    Folder_Edit->setText(QDir::toNativeSeparators(folder));
    showTarget();

    // Each edit of the folder field refreshes the label, and with it the time in the folder name.
    connect(Folder_Edit, &QLineEdit::textChanged, this, &TBackup_Form::showTarget);
    connect(Browse_Button, &QPushButton::clicked, this, &TBackup_Form::BrowseClick);
    connect(Ok_Button, &QPushButton::clicked, this, &TBackup_Form::OkClick);

    fixDialogSize(this, QSize(480, 200));
    Folder_Edit->setFocus();
}

void TBackup_Form::showTarget()
{
    Target_Label->setText(
        QStringLiteral("Копия будет записана в новую папку %1 внутри этой.").arg(DataBackup::folderName(now())));
}

void TBackup_Form::BrowseClick()
{
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для резервной копии"), Folder_Edit->text());
    // An empty result means the folder dialog was cancelled, and the field keeps its text.
    if (!chosen.isEmpty())
        Folder_Edit->setText(QDir::toNativeSeparators(chosen));
}

void TBackup_Form::OkClick()
{
    // The text is trimmed and converted to '/' separators, and is stored in that form after a
    // success.
    const QString parent = QDir::fromNativeSeparators(Folder_Edit->text().trimmed());
    if (parent.isEmpty()) {
        Dialogs::refusal(this, QStringLiteral("Выберите папку, в которую записать резервную копию."));
        Folder_Edit->setFocus();
        return;
    }
    try {
        // The wait cursor lives only inside the try block, so every message below appears with the
        // normal cursor.
        const WaitCursor wait;
        // written_ is set only when write returns.
        written_ = DataBackup(dataFolder_).write(parent, QCoreApplication::applicationVersion());
    } catch (const BackupError& e) {
        Dialogs::error(this, e.message());
        return;
    } catch (const DbLocked& e) {
        Dialogs::refusal(this, e.message());
        return;
    } catch (const DbError& e) {
        Dialogs::error(this, QStringLiteral("Резервная копия не записана. %1").arg(e.message()));
        return;
    } catch (const std::exception& e) {
        reportUnforeseen(this, &e);
        return;
    }
    // The folder is remembered only after a successful write.
    QSettings settings = settingsOf(dataFolder_);
    settings.setValue(kSection, parent);
    Dialogs::notice(this,
                    QStringLiteral("Резервная копия записана в папку\n%1").arg(QDir::toNativeSeparators(written_)));
    accept();
}
