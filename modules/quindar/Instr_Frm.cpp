#include "Instr_Frm.h"

#include "ModuleKit.h"
#include "Ui_Unit.h"

#include "Dialogs.h"
#include "Errors.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quindar {

TInstr_Form::TInstr_Form()
{
    setObjectName(QStringLiteral("Instr_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Инструкция"));

    Instr_RichEdit = new QTextBrowser(this);
    Instr_RichEdit->setObjectName(QStringLiteral("Instr_RichEdit"));
    Instr_RichEdit->setOpenLinks(false);
    Instr_RichEdit->setFixedSize(640, 480);

    BeginTesting_But = boldButton(QStringLiteral("Начать тестирование"), QStringLiteral("BeginTesting_But"), this);
    BeginTesting_But->setDefault(true);
    BeginTesting_But->setMinimumHeight(30);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Instr_RichEdit);
    layout->addWidget(BeginTesting_But, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter and Esc press the button too: every way of closing leads on to the test.
    connect(BeginTesting_But, &QPushButton::clicked, this, &QDialog::accept);
}

void TInstr_Form::loadInstruction()
{
    QFile file(dovrel::programPath(QStringLiteral("Quindar_Instr.html")));
    if (!file.open(QIODevice::ReadOnly))
        throw dovrel::Error(
            QStringLiteral("Не удалось прочитать файл инструкции \"%1\": %2").arg(file.fileName(), file.errorString()));
    Instr_RichEdit->setHtml(QString::fromUtf8(file.readAll()));
}

void RunInstruction()
{
    TInstr_Form form;
    dovrel::execShown(form, [&] { form.loadInstruction(); });
}

} // namespace quindar
