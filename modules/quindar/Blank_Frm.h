#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace quindar {

class TQuindar_Data;

// Typing in a paper answer sheet: a grid laid out like the sheet, item numbers in the even columns, the answers in
// the odd column to their right, 25 items per column pair.
class TBlank_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBlank_Form(TQuindar_Data& data);

    // Puts the stored answers into the grid (after the wrong-length message when they are not 187).
    void loadAnswers();
    // The answer string of the grid: one digit per item, "0" for an empty answer cell.
    QString answerString() const;

    // Where item n (1..187) has its answer cell.
    static int answerRow(int item) { return (item - 1) % 25; }
    static int answerColumn(int item) { return 2 * ((item - 1) / 25) + 1; }

    QComboBox* TypeForm_ComboBox;
    QTableWidget* Blank_Grid;
    QPushButton* Ok_But;
    QPushButton* Cancel_But;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Ok_ButClick();

    TQuindar_Data& data_;
};

// Runs the answer-sheet window; OK stores the answers and the form.
void RunSheetEntry(TQuindar_Data& data);

} // namespace quindar
