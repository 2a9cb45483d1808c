#pragma once
// The research export's window and its command: choose the folder, the name and the files, whether names go
// along; then the data is collected and written with a progress window.

#include "ResearchExport.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace dovrel::research {

class TResearchExport_Form : public QDialog {
    Q_OBJECT
public:
    explicit TResearchExport_Form(const ExportOptions& initial, QWidget* parent = nullptr);

    // The options as the window shows them.
    ExportOptions options() const;

    // The text that tells what the files say about the examinees, for the ticks as they are.
    static QString privacyText(bool names, bool groupNames);

    void accept() override;

    QLineEdit* Folder_Edit;
    QPushButton* Folder_Button;
    QLineEdit* Name_Edit;
    QCheckBox* Wide_Check;
    QCheckBox* Long_Check;
    QCheckBox* Codebook_Check;
    QCheckBox* Spss_Check;
    QCheckBox* R_Check;
    QCheckBox* Fio_Check;
    QCheckBox* Groups_Check;
    QLabel* Privacy_Label;
    QPushButton* OK_Button;
    QPushButton* Cancel_Button;

private:
    void chooseFolder();
    void updateState();
};

// A progress window for long work: it appears only when the work takes longer than half a second, and its
// "Отмена" asks the work to stop. Each phase has its own label and its own count.
class ProgressWindow {
public:
    ProgressWindow(QWidget* parent, const QString& title);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    Progress phase(const QString& label);
    bool cancelled() const;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

// The data of the research export, collected with progress; nothing when the user cancelled.
using Collect = std::function<std::optional<Dataset>(const Progress& progress)>;

// The whole command: the window (starting from `options`, which keeps what the user chose), then collecting and
// writing with one progress window, then a notice that names the folder and the files. False when the user
// cancelled or a failure was shown in the general error box.
bool runResearchExport(QWidget* parent, ExportOptions& options, const Collect& collect);

} // namespace dovrel::research
