#include "Instr_Frm.h"

#include "ModuleKit.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace sarvik {

TInstr_Form::TInstr_Form()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("Instr_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Инструкция"));

    Instr_RichEdit = new QTextBrowser(this);
    Instr_RichEdit->setObjectName(QStringLiteral("Instr_RichEdit"));
    Instr_RichEdit->setOpenLinks(false);
    QFile file(dovrel::programPath(QStringLiteral("Sarvik_Instr.html")));
    if (file.open(QIODevice::ReadOnly))
        Instr_RichEdit->setHtml(QString::fromUtf8(file.readAll()));
    else // the examinee can still be tested; the psychologist gives the instruction in words
        Instr_RichEdit->setHtml(QStringLiteral("<p>Файл инструкции Sarvik_Instr.html не найден в папке программы.</p>"
                                               "<p>Попросите психолога объяснить порядок работы.</p>"));

    // Default and cancel button at once: Enter and Esc both start the administration, as does the close box.
    BeginTesting_But = new QPushButton(QStringLiteral("Начать тестирование"), this);
    BeginTesting_But->setObjectName(QStringLiteral("BeginTesting_But"));
    BeginTesting_But->setDefault(true);
    BeginTesting_But->setMinimumHeight(30);
    connect(BeginTesting_But, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Instr_RichEdit);
    layout->addWidget(BeginTesting_But, 0, Qt::AlignHCenter);
    resize(720, 560);
}

} // namespace sarvik
