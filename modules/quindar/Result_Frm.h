#pragma once
#include "Calc_Unit.h"

#include "ReportPrint.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

class QChartView;
class QBarSeries;
class QLineSeries;

namespace quindar {

class TQuindar_Data;

// The results of the examinee of the call: particulars, raw scores, primary and second-order stens, and the sten
// profile. Everything is computed afresh from the answer table when the window opens.
class TResult_Form : public QDialog {
    Q_OBJECT
public:
    explicit TResult_Form(TQuindar_Data& data);

    // Fills the window; false when the norms cannot score the examinee, after the failure messages over `owner`
    // (the window the results were asked for from, since this one will not open).
    bool fillResults(QWidget* owner);

    // The profile as the export shows it: the chart at its size on the tab, on white.
    QPixmap chartPicture();

    // What the grids and the chart show; empty when the examinee has nothing stored.
    bool hasScores() const { return hasScores_; }
    const ExamineeScores& scores() const { return scores_; }
    // The printable report of what the window shows.
    dovrel::report::Report report();

    QTabWidget* Res_PageControl;
    QWidget* Table_Tab;
    QWidget* Graph_Tab;
    QLabel* Date_Label;
    QLabel* FIO_Label;
    QLabel* Sex_Label;
    QLabel* Age_Label;
    QLabel* Group_Label;
    QTableWidget* Balls_Grid;
    QTableWidget* Sten_Grid;
    QTableWidget* StenSecond_Grid;
    QChartView* Result_Chart;
    QBarSeries* Series1;
    QLineSeries* Series2;
    QLineSeries* Series3;
    QPushButton* Excel_But;
    dovrel::report::ReportButtons Report_Buttons; // Print_But "Печать...", Pdf_But "Сохранить PDF..."
    QPushButton* Close_But;

private:
    void showScores();
    void Excel_ButClick();

    TQuindar_Data& data_;
    ExamineeScores scores_;
    bool hasScores_ = false;
};

// Opens the results window, unless the norms cannot score the examinee: then the messages go over `owner`.
void RunResults(TQuindar_Data& data, QWidget* owner);

} // namespace quindar
