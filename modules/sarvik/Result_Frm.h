#pragma once
// One examinee's results: raw and T-scores in two grids and the profile of T-scores.
#include "Data_Frm.h"
#include "ReportPrint.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QTableWidget;
class QTabWidget;

class QChartView;

namespace sarvik {

class TResult_Form : public QDialog {
    Q_OBJECT
public:
    explicit TResult_Form(TSarvik_Data& data);

    // Once the window is on screen: says over it when there are no scores to show.
    void FormShow();

    // The printable report of what the window shows.
    dovrel::report::Report report();

private:
    void buildChart(const Scores& t);
    QPixmap profilePicture();
    void Excel_ButClick();

    TSarvik_Data& data_;
    std::optional<Scores> tScores_; // what the T-score grid and the profile show; none when not scored
    QTabWidget* Pages_PageControl;
    QTableWidget* Scale_Grid;
    QTableWidget* TBall_Grid;
    QChartView* Result_Chart;
    QPushButton* Excel_But;
    dovrel::report::ReportButtons Report_Buttons; // Print_But "Печать...", Pdf_But "Сохранить PDF..."
    QPushButton* Close_But;
};

} // namespace sarvik
