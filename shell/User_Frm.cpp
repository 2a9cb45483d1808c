/*
 * Builds the examinee editor and its age field. TAgeSpinEdit keeps whatever text is typed, steps
 * by parsing that text, and emits changed on every text change. TUser_Form lays out the fields and
 * fills the group list from the data module. In "Edit" mode it also fills the fields from the
 * examinee and keeps their starting values in before_. OK stays disabled until the user changes a
 * field. On OK the form checks sex and age, then either updates the edited examinee or adds a new
 * one, and records the stored id before it accepts.
 */
#include "User_Frm.h"

#include "ButtonRow.h"
#include "Calc_Unit.h"
#include "DataMod.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Group_Frm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace dovrel;

namespace {
// The most characters the name field accepts.
constexpr int kFioLength = 200;
const QString kFemale = QStringLiteral("Женский");
const QString kMale = QStringLiteral("Мужской");
} // namespace

TAgeSpinEdit::TAgeSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAccelerated(true);
    // Fires for programmatic setText as well as for typing. The editor connects to it only after
    // filling, so its own filling does not enable OK.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TAgeSpinEdit::changed);
}

void TAgeSpinEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void TAgeSpinEdit::stepBy(int steps)
{
    bool ok = false;
    const int age = text().trimmed().toInt(&ok);
    // Text that is not a number starts the step just outside the minimum age, so one step either
    // way lands on kMinAge: empty text stepped up gives kMinAge - 1 + 1. A number steps from
    // itself and is clamped to 0..kMaximum, so "118" stepped by 10 gives "120".
    const int from = ok ? age : (steps > 0 ? kMinAge - 1 : kMinAge + 1);
    setText(QString::number(std::clamp(from + steps, 0, kMaximum)));
    // Selects the stepped value so that typing replaces it.
    selectAll();
}

QAbstractSpinBox::StepEnabled TAgeSpinEdit::stepEnabled() const
{
    bool ok = false;
    const int age = text().trimmed().toInt(&ok);
    // Both arrows stay enabled on unparsable text so that a step can replace it with a valid
    // number.
    if (!ok)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    // For example, at 120 only down is enabled and at 0 only up is enabled.
    if (age < kMaximum)
        e |= StepUpEnabled;
    if (age > 0)
        e |= StepDownEnabled;
    return e;
}

// Any mode other than "Edit" is treated as adding.
TUser_Form::TUser_Form(TDovrel_DataModule& dm, const QString& mode, const std::optional<Examinee>& examinee,
                       QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
    , dm_(dm)
    , mode_(mode)
{
    setObjectName(QStringLiteral("User_Form"));

    auto* dataBox = new QGroupBox(QStringLiteral("Данные тестируемого"), this);
    dataBox->setObjectName(QStringLiteral("Data_GroupBox"));
    Fio_Edit = new QLineEdit(dataBox);
    Fio_Edit->setObjectName(QStringLiteral("Fio_Edit"));
    Fio_Edit->setMaxLength(kFioLength);
    auto* fioLabel = new QLabel(QStringLiteral("Фамилия, имя, отчество"), dataBox);
    fioLabel->setBuddy(Fio_Edit);

    auto* moreBox = new QGroupBox(QStringLiteral("Дополнительная информация"), dataBox);
    moreBox->setObjectName(QStringLiteral("More_GroupBox"));
    Sex_ComboBox = new QComboBox(moreBox);
    Sex_ComboBox->setObjectName(QStringLiteral("Sex_ComboBox"));
    QStringList sexes{kFemale, kMale};
    sexes.sort();
    Sex_ComboBox->addItems(sexes);
    // Starts with no sex chosen, so the user must pick one before OK is accepted.
    Sex_ComboBox->setCurrentIndex(-1);
    Age_SpinEdit = new TAgeSpinEdit(moreBox);
    Age_SpinEdit->setObjectName(QStringLiteral("Age_SpinEdit"));
    Group_ComboBox = new QComboBox(moreBox);
    Group_ComboBox->setObjectName(QStringLiteral("Group_ComboBox"));
    Group_ComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Group_ComboBox->setMinimumContentsLength(12);
    Group_But = new QToolButton(moreBox);
    Group_But->setObjectName(QStringLiteral("Group_But"));
    Group_But->setText(QStringLiteral("..."));
    Group_But->setToolTip(QStringLiteral("Добавление, редактирование и удаление групп тестрируемых."));

    auto* sexLabel = new QLabel(QStringLiteral("Пол"), moreBox);
    sexLabel->setBuddy(Sex_ComboBox);
    auto* ageLabel = new QLabel(QStringLiteral("Возраст"), moreBox);
    ageLabel->setBuddy(Age_SpinEdit);
    auto* groupLabel = new QLabel(QStringLiteral("Группа"), moreBox);
    groupLabel->setBuddy(Group_ComboBox);

    auto* moreLayout = new QGridLayout(moreBox);
    moreLayout->addWidget(sexLabel, 0, 0);
    moreLayout->addWidget(ageLabel, 0, 1);
    moreLayout->addWidget(Sex_ComboBox, 1, 0);
    moreLayout->addWidget(Age_SpinEdit, 1, 1);
    moreLayout->addWidget(groupLabel, 2, 0, 1, 2);
    auto* groupRow = new QHBoxLayout;
    groupRow->setSpacing(2);
    groupRow->addWidget(Group_ComboBox, 1);
    groupRow->addWidget(Group_But);
    moreLayout->addLayout(groupRow, 3, 0, 1, 2);
    moreLayout->setColumnStretch(0, 3);
    moreLayout->setColumnStretch(1, 2);

    auto* dataLayout = new QVBoxLayout(dataBox);
    dataLayout->addWidget(fioLabel);
    dataLayout->addWidget(Fio_Edit);
    dataLayout->addWidget(moreBox);

    const OkCancel okCancel = okCancelButtons(*this, {QStringLiteral("Ok_Button"), QStringLiteral("Cancel_Button")});
    Ok_Button = okCancel.ok;
    Cancel_Button = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dataBox);
    layout->addStretch();
    layout->addWidget(okCancel.row);

    FillGroupList();
    // Filling needs both the "Edit" mode and an examinee; otherwise the dialog keeps the add title
    // and empty fields.
    if (mode_ == QLatin1String("Edit") && examinee) {
        setWindowTitle(QStringLiteral("Изменение данных об испытуемом"));
        editedId_ = examinee->id;
        Fio_Edit->setText(examinee->fio);
        // An examinee without an age shows an empty age field.
        Age_SpinEdit->setText(examinee->age ? QString::number(*examinee->age) : QString());
        Sex_ComboBox->setCurrentIndex(Sex_ComboBox->findText(sexWord(examinee->sex)));
        const QString group = groupToSelect(dm_.groupNames(), examinee->group);
        // groupToSelect returning an empty name leaves no group selected.
        Group_ComboBox->setCurrentIndex(group.isEmpty() ? -1 : Group_ComboBox->findText(group));
        // A missing age is recorded as 0 in the starting values.
        before_ = ExamineeInput{examinee->fio, examinee->age.value_or(0), examinee->sex, examinee->group};
    } else {
        setWindowTitle(QStringLiteral("Добавить нового испытуемого"));
    }
    Ok_Button->setEnabled(false);

    // Connected after filling: only the user's changes enable OK.
    connect(Fio_Edit, &QLineEdit::textChanged, this, &TUser_Form::Fio_EditChange);
    // Sex, group and age all share one slot that only enables OK. Unlike the name, none of them
    // can disable it again.
    connect(Sex_ComboBox, &QComboBox::currentIndexChanged, this, &TUser_Form::Sex_ComboBoxChange);
    connect(Group_ComboBox, &QComboBox::currentIndexChanged, this, &TUser_Form::Sex_ComboBoxChange);
    connect(Age_SpinEdit, &TAgeSpinEdit::changed, this, &TUser_Form::Sex_ComboBoxChange);
    connect(Group_But, &QToolButton::clicked, this, &TUser_Form::Group_ButClick);
    connect(Ok_Button, &QPushButton::clicked, this, &TUser_Form::Ok_ButtonClick);

    fixDialogSize(this, QSize(312, 240));
    Fio_Edit->setFocus();
}

TUser_Form::~TUser_Form() = default;

void TUser_Form::FillGroupList()
{
    // The names come in name order, Russian letters compared without regard to case.
    const QSignalBlocker block(Group_ComboBox);
    Group_ComboBox->clear();
    Group_ComboBox->addItems(dm_.groupNames());
    Group_ComboBox->setCurrentIndex(-1);
}

void TUser_Form::showValues(const ExamineeInput& values)
{
    // These calls go through the connected signals, so showing stored values enables OK again as
    // long as the name is not empty.
    Fio_Edit->setText(values.fio);
    // A stored age of 0 is shown as "0" here, not as an empty field.
    Age_SpinEdit->setText(QString::number(values.age));
    Sex_ComboBox->setCurrentIndex(Sex_ComboBox->findText(sexWord(values.sex)));
    const QString group = groupToSelect(dm_.groupNames(), values.group);
    Group_ComboBox->setCurrentIndex(group.isEmpty() ? -1 : Group_ComboBox->findText(group));
}

void TUser_Form::Fio_EditChange(const QString& text)
{
    // An empty name is the only case that disables OK. There is no other check on the name.
    Ok_Button->setEnabled(!text.isEmpty());
}

void TUser_Form::Sex_ComboBoxChange()
{
    Ok_Button->setEnabled(true);
}

void TUser_Form::Group_ButClick()
{
    guarded(this, [&] {
        {
            // The inner scope destroys the group dialog before the list is refilled from the data
            // module.
            TGroup_Form form(dm_, this);
            form.exec();
        }
        FillGroupList();
    });
}

void TUser_Form::Ok_ButtonClick()
{
    guarded(this, [&] {
        ExamineeInput input;
        // Sex is checked before age, so a form with both wrong reports only the sex.
        input.sex = sexLetter(Sex_ComboBox->currentText());
        if (input.sex.isEmpty()) {
            Dialogs::refusal(this, QStringLiteral("Поле \"Пол\" должно быть обязательно заполнено! Повторите ввод."));
            return;
        }
        // checkAge classifies the text as not a number, out of range, or valid, and carries the
        // parsed age.
        const AgeInput age = checkAge(Age_SpinEdit->text());
        if (age.check == AgeCheck::NotANumber) {
            Dialogs::error(
                this,
                QStringLiteral("\"%1\" не является целым числом. Укажите возраст числом.").arg(Age_SpinEdit->text()));
            Age_SpinEdit->setFocus();
            return;
        }
        if (age.check == AgeCheck::OutOfRange) {
            Dialogs::refusal(this, QStringLiteral("Неверный возраст! Повторите ввод."));
            Age_SpinEdit->setFocus();
            return;
        }
        input.age = age.age;
        input.fio = Fio_Edit->text();
        // An unselected group is stored as an empty name, not as the combo's text.
        input.group = Group_ComboBox->currentIndex() >= 0 ? Group_ComboBox->currentText() : QString();
        if (mode_ == QLatin1String("Edit")) {
            try {
                // before_ is passed along so that the update can compare it with what is stored.
                dm_.updateExaminee(editedId_, input, before_);
            } catch (const ExamineeChangedElsewhere& e) {
                Dialogs::refusal(this, e.message());
                // When the exception carries no current values, the dialog closes as rejected and
                // examineeId_ stays 0.
                if (!e.current()) {
                    reject();
                    return;
                }
                // The form now shows what is stored; OK writes the user's values over them.
                before_ = e.current();
                showValues(*e.current());
                return;
            }
            // examineeId_ is set only after a successful store, so a refused or failed OK leaves
            // it as it was.
            examineeId_ = editedId_;
        } else {
            examineeId_ = dm_.addExaminee(input);
        }
        accept();
    });
}
