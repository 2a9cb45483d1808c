#pragma once
// Typing the thirteen raw scale scores of an examinee.
#include <QDialog>

class QPushButton;
class QTableWidget;

namespace sarvik {

class TSarvik_Data;

class TScale_Form : public QDialog {
    Q_OBJECT
public:
    explicit TScale_Form(TSarvik_Data& data);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Ok_ButClick();

    TSarvik_Data& data_;
    QTableWidget* Scale_Grid;
    QPushButton* Ok_But;
    QPushButton* Cancel_But;
};

} // namespace sarvik
