#pragma once
// The instruction shown before the on-screen administration.
#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace sarvik {

class TInstr_Form : public QDialog {
    Q_OBJECT
public:
    TInstr_Form();

private:
    QTextBrowser* Instr_RichEdit;
    QPushButton* BeginTesting_But;
};

} // namespace sarvik
