#pragma once
#include <QDialog>

class QPushButton;
class QTableWidget;

namespace quindar {

class TQuindar_Data;
class RawScoreGrid;

// Typing in the 18 raw scores of a hand-scored sheet.
class TBalls_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBalls_Form(TQuindar_Data& data);

    // Shows the stored raw scores (not those the stored answers would give).
    void loadRawScores();

    QTableWidget* Balls_DBGrid;
    QPushButton* Ok_But;
    QPushButton* Cancel_But;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Ok_ButClick();

    TQuindar_Data& data_;
    RawScoreGrid* grid_;
};

// Runs the raw-score window; OK stores the raw scores.
void RunRawScoreEntry(TQuindar_Data& data);

} // namespace quindar
