#pragma once
// Typing a paper answer sheet: a grid laid out like the sheet, 30 answers a row.
#include "AnswerSheet.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace sarvik {

class TSarvik_Data;

class TBlank_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBlank_Form(TSarvik_Data& data);

signals:
    // The last cell of the sheet was typed in: the system's beep sounds.
    void beeped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Data_GridKeyPress(QChar key);
    void OK_ButClick();
    void showSheet();

    TSarvik_Data& data_;
    AnswerSheet sheet_;
    QTableWidget* Data_Grid;
    QPushButton* OK_But;
    QPushButton* Cancel_But;
};

} // namespace sarvik
