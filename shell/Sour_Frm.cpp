/*
 * Search dialog for an examinee. The constructor builds the fields and fills them from the data
 * module's remembered search, if there is one. On OK, the combo box index is mapped to a column
 * name through kFields, `dm_.Search` is called and the returned row is stored for `foundRow()`. A
 * notice is shown when nothing matches. The combo box items and kFields must stay in the same
 * order.
 */
#include "Sour_Frm.h"

#include "ButtonRow.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dovrel;

namespace {
// The list items and the columns they stand for, in list order.
const QStringList kFields{QStringLiteral("FIO"), QStringLiteral("AGE"), QStringLiteral("GROUP")};
} // namespace

TSource_Form::TSource_Form(TDovrel_DataModule& dm, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
    , dm_(dm)
{
    setObjectName(QStringLiteral("Source_Form"));
    setWindowTitle(QStringLiteral("Поиск тестируемого"));

    Source_Edit = new QLineEdit(this);
    Source_Edit->setObjectName(QStringLiteral("Source_Edit"));
    auto* textLabel = new QLabel(QStringLiteral("Строка для поиска"), this);
    textLabel->setBuddy(Source_Edit);
    SourceField_ComboBox = new QComboBox(this);
    SourceField_ComboBox->setObjectName(QStringLiteral("SourceField_ComboBox"));
    // Item order matches kFields: index 0 is FIO, 1 is AGE, 2 is GROUP.
    SourceField_ComboBox->addItems(
        {QStringLiteral("Фамилия, имя, отчество"), QStringLiteral("Возраст"), QStringLiteral("Группа")});
    auto* fieldLabel = new QLabel(QStringLiteral("Поле для поиска"), this);
    fieldLabel->setBuddy(SourceField_ComboBox);
    WordFull_CheckBox = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    WordFull_CheckBox->setObjectName(QStringLiteral("WordFull_CheckBox"));

    const OkCancel okCancel = okCancelButtons(*this, {QStringLiteral("OK_Button"), QStringLiteral("Cancel_Button")});
    OK_Button = okCancel.ok;
    Cancel_Button = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel);
    layout->addWidget(Source_Edit);
    layout->addWidget(fieldLabel);
    layout->addWidget(SourceField_ComboBox);
    layout->addWidget(WordFull_CheckBox);
    layout->addStretch();
    layout->addWidget(okCancel.row);

    // ShowSourceForm: the remembered search, else the first field and nothing else.
    if (dm_.searchRemembered()) {
        Source_Edit->setText(dm_.SearchText);
        WordFull_CheckBox->setChecked(dm_.SearchWholeWord);
        // A remembered field not in kFields gives indexOf −1, which is clamped to the first item.
        SourceField_ComboBox->setCurrentIndex(std::max<int>(0, kFields.indexOf(dm_.SearchField)));
    } else {
        SourceField_ComboBox->setCurrentIndex(0);
    }

    connect(OK_Button, &QPushButton::clicked, this, &TSource_Form::OK_ButtonClick);

    fixDialogSize(this, QSize(281, 176));
    Source_Edit->setFocus();
}

void TSource_Form::OK_ButtonClick()
{
    guarded(this, [&] {
        // An index outside kFields (e.g. −1 when no item is current) falls back to FIO.
        const QString field = kFields.value(SourceField_ComboBox->currentIndex(), kFields.first());
        // Search returns a negative row when no examinee matches, and that value stays in
        // `foundRow_`.
        foundRow_ = dm_.Search(field, Source_Edit->text(), WordFull_CheckBox->isChecked());
        if (foundRow_ < 0)
            Dialogs::notice(this, QStringLiteral("Тестируемый по заданному критерию не найден!"));
    });
    // The dialog is accepted whether or not a row was found; the caller tells the two apart with
    // `foundRow()`.
    accept();
}
