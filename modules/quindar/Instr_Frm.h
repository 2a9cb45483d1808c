#pragma once
#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace quindar {

// The instruction read before the questionnaire (Quindar_Instr.html beside the program).
class TInstr_Form : public QDialog {
    Q_OBJECT
public:
    TInstr_Form();
    // Loads the instruction; throws dovrel::Error when the file cannot be read.
    void loadInstruction();

    QTextBrowser* Instr_RichEdit;
    QPushButton* BeginTesting_But;
};

// Shows the instruction. However it is closed, the test goes on; an unreadable file is reported and the window
// opens empty.
void RunInstruction();

} // namespace quindar
