#pragma once
// The results window: both colour rows with the function-group signs and the marks, the two indices with their
// levels, and the interpretation text; "Экспорт" writes the one-examinee workbook.

#include "Report_Unit.h"
#include "ReportPrint.h"

#include <QDialog>

#include <exception>
#include <optional>
#include <vector>

class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTextEdit;

namespace dovrel::colvane {

class TColvane_Data;

class TResult_Form : public QDialog {
    Q_OBJECT
public:
    explicit TResult_Form(TColvane_Data& data);
    ~TResult_Form() override;

    // Once the window is on screen: reports over it what failed while it was filled.
    void FormShow();

    // The printable report of what the window shows.
    dovrel::report::Report report();

private:
    void FormCreate();
    void Excel_ButClick();

    TColvane_Data& data_;
    std::exception_ptr fillError_;
    std::optional<TestReport> result_;          // what the tables show; none without a stored ranking
    std::vector<InterpretLine> interpretation_; // what the interpretation shows
    QTabWidget* Res_PageControl;
    QStandardItemModel* InputData_MemoryData;
    QStandardItemModel* Result_MemoryData;
    QTableView* Result_DBGrid;
    QTableView* Zakl_DBGrid;
    QTextEdit* Zakl_RichEdit;
    QPushButton* Excel_But;
    dovrel::report::ReportButtons Report_Buttons; // Print_But "Печать...", Pdf_But "Сохранить PDF..."
    QPushButton* Close_But;
};

} // namespace dovrel::colvane
