/*
 * A small modal choice between forms A and B, reported as index 0 or 1. SelectTestForm checks the
 * button that matches `initial`, runs the dialog and returns the checked index, or -1 when the
 * dialog is not accepted.
 */
#include "SelectType_Frm.h"

#include "ModuleKit.h"
#include "Ui_Unit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quindar {

TSelectType_Form::TSelectType_Form()
{
    setObjectName(QStringLiteral("SelectType_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Выбор формы"));

    TypeQ = new QGroupBox(QStringLiteral("Выберите форму"), this);
    TypeQ->setObjectName(QStringLiteral("TypeQ"));
    // The questionnaire's forms are called A and B; the second item is written with a Latin B here.
    TypeQ_A = new QRadioButton(QStringLiteral("Форма А"), TypeQ);
    TypeQ_A->setObjectName(QStringLiteral("TypeQ_A"));
    TypeQ_B = new QRadioButton(QStringLiteral("Форма B"), TypeQ);
    TypeQ_B->setObjectName(QStringLiteral("TypeQ_B"));
    auto* items = new QVBoxLayout(TypeQ);
    items->addWidget(TypeQ_A);
    items->addWidget(TypeQ_B);

    const dovrel::OkCancel buttons = dovrel::okCancelRow(*this);
    Ok_But = buttons.ok;
    Cancel_But = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TypeQ);
    layout->addWidget(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TypeQ->setMinimumWidth(240);

    connect(Ok_But, &QPushButton::clicked, this, &QDialog::accept);
}

int TSelectType_Form::selectedIndex() const
{
    // A checked B gives 1; anything else gives 0, including no button checked.
    return TypeQ_B->isChecked() ? 1 : 0;
}

void TSelectType_Form::select(int index)
{
    (index == 1 ? TypeQ_B : TypeQ_A)->setChecked(true);
}

int SelectTestForm(int initial)
{
    TSelectType_Form form;
    form.select(initial);
    // Only Ok is connected to accept here; any other way of closing the dialog returns -1.
    return form.exec() == QDialog::Accepted ? form.selectedIndex() : -1;
}

} // namespace quindar
