// The examinee editor, deletion of examinees and the group dialog.
#include "GuiFixture.h"

#include "Group_Frm.h"
#include "Main_Frm.h"
#include "User_Frm.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace dovrel::test {
namespace {

// A fixture for the examinee editor tests. Its helper fills the editor's fields as a user would.
class Editor : public ShellGui {
protected:
    static void fill(TUser_Form& editor, const QString& fio, const QString& sex, const QString& age)
    {
        typeText(child<QLineEdit>(&editor, "Fio_Edit"), fio);
        auto* sexBox = child<QComboBox>(&editor, "Sex_ComboBox");
        // findText returns -1 for unknown text, which leaves the sex box with no selection.
        sexBox->setCurrentIndex(sexBox->findText(sex));
        auto* ageField = child<QWidget>(&editor, "Age_SpinEdit");
        // The age is typed as keystrokes into the age field, so its own input handling applies.
        QTest::keyClicks(ageField, age);
    }
};

TEST_F(Editor, AgesFrom5To120AreTakenOthersAreRefusedAndTheEditorStays)
{
    auto dm = openWithDatabase();
    struct Case {
        const char* age;
        const char* message; // nullptr: stored
    };
    // The range runs from 5 to 120, both ends kept. 4 and 121 give the range message, and text
    // that is not an integer gives a message quoting it.
    const Case cases[] = {
        {"4", "Неверный возраст! Повторите ввод."},
        {"5", nullptr},
        {"120", nullptr},
        {"121", "Неверный возраст! Повторите ввод."},
        {"3a", "\"3a\" не является целым числом. Укажите возраст числом."},
        {"", "\"\" не является целым числом. Укажите возраст числом."},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        const int before = dm->userQuery().rowCount();
        // A new editor is built for each case, so a refused case does not carry over to the next.
        TUser_Form editor(*dm, QStringLiteral("Add"), std::nullopt);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Добавить нового испытуемого"));
        fill(editor, QStringLiteral("Сидоров Олег"), QStringLiteral("Мужской"), QString::fromLatin1(c.age));
        clickChild(&editor, "Ok_Button");
        // The query is reopened so the row count reflects what was stored.
        dm->ReopenUserQuery();
        if (c.message) {
            ASSERT_EQ(dialogs.shown.size(), 1u) << c.age;
            EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
            EXPECT_NE(editor.result(), QDialog::Accepted) << c.age;
            EXPECT_EQ(dm->userQuery().rowCount(), before) << c.age;
        } else {
            EXPECT_TRUE(dialogs.shown.empty()) << c.age;
            EXPECT_EQ(editor.result(), QDialog::Accepted) << c.age;
            ASSERT_EQ(dm->userQuery().rowCount(), before + 1);
            // The new row is found through the editor's examineeId, then its age and the sex code
            // stored for "Мужской" are checked.
            const Examinee e = dm->userQuery().examinee(dm->userQuery().rowOfId(editor.examineeId()));
            EXPECT_EQ(e.age, QString::fromLatin1(c.age).toInt());
            EXPECT_EQ(e.sex, QStringLiteral("М"));
        }
    }
    // The refusals of out-of-range ages are warnings; a text that is no number is an error.
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
}

TEST_F(Editor, SexIsRequiredAndOkWaitsForAChange)
{
    auto dm = openWithDatabase();
    TUser_Form editor(*dm, QStringLiteral("Add"), std::nullopt);
    auto* ok = child<QPushButton>(&editor, "Ok_Button");
    // OK starts disabled and follows the fields: a typed name enables it, clearing the name
    // disables it, and a typed age enables it again.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&editor, "Fio_Edit")->maxLength(), 200);
    EXPECT_EQ(child<QToolButton>(&editor, "Group_But")->toolTip(),
              QStringLiteral("Добавление, редактирование и удаление групп тестрируемых."));
    typeText(child<QLineEdit>(&editor, "Fio_Edit"), QStringLiteral("Я"));
    EXPECT_TRUE(ok->isEnabled());
    child<QLineEdit>(&editor, "Fio_Edit")->clear();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(child<QWidget>(&editor, "Age_SpinEdit"), "30");
    EXPECT_TRUE(ok->isEnabled());
    // Clicked with no sex chosen: one warning is shown, and the editor is not accepted.
    clickChild(&editor, "Ok_Button");
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Поле \"Пол\" должно быть обязательно заполнено! Повторите ввод.")});
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Предупреждение"));
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Warning);
    EXPECT_NE(editor.result(), QDialog::Accepted);
}

TEST_F(Editor, TheAgeFieldStepsWithinItsLimit)
{
    // The age field is used alone here. Stepping up from 119 reaches 120 and stops there; from
    // empty it starts at 5.
    TAgeSpinEdit age;
    age.setText(QStringLiteral("119"));
    age.stepBy(1);
    EXPECT_EQ(age.text(), QStringLiteral("120"));
    age.stepBy(1);
    EXPECT_EQ(age.text(), QStringLiteral("120"));
    age.setText(QString());
    age.stepBy(1);
    EXPECT_EQ(age.text(), QStringLiteral("5"));
}

TEST_F(Editor, TheNewAndTheEditedExamineeBecomeCurrent)
{
    auto dm = openWithDatabase();
    add(*dm, "Борисов", 30);
    add(*dm, "Петров", 30);
    auto form = openMainWindow(*dm);

    // Registered before AddTest is triggered, because the editor opens modally.
    whenModal<TUser_Form>([](TUser_Form& editor) {
        fill(editor, QStringLiteral("Абрамов Олег"), QStringLiteral("Мужской"), QStringLiteral("44"));
        clickChild(&editor, "Ok_Button");
    });
    action(*form, "AddTest")->trigger();
    // Names come back sorted, so Абрамов is first, and the grid's current row points at him.
    ASSERT_EQ(names(*dm), (QStringList{"Абрамов Олег", "Борисов", "Петров"}));
    EXPECT_EQ(dm->userQuery().examinee(form->grid()->currentIndex().row()).fio, QStringLiteral("Абрамов Олег"));

    // Renamed so that it moves to the end of the list: it stays current there.
    form->grid()->setCurrentRow(1);
    // Row 1 is Борисов. His id is kept to check that he stays current after the rename moves him
    // to row 2.
    const qint64 edited = form->grid()->currentId();
    whenModal<TUser_Form>([](TUser_Form& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Изменение данных об испытуемом"));
        EXPECT_EQ(child<QLineEdit>(&editor, "Fio_Edit")->text(), QStringLiteral("Борисов"));
        EXPECT_EQ(child<QComboBox>(&editor, "Sex_ComboBox")->currentText(), QStringLiteral("Мужской"));
        // The editor opens with OK disabled until something changes.
        EXPECT_FALSE(child<QPushButton>(&editor, "Ok_Button")->isEnabled());
        // The new name contains apostrophes and sorts last.
        child<QLineEdit>(&editor, "Fio_Edit")->setText(QStringLiteral("Юрьев 'Борис'"));
        clickChild(&editor, "Ok_Button");
    });
    action(*form, "EditTest")->trigger();
    EXPECT_EQ(names(*dm), (QStringList{"Абрамов Олег", "Петров", "Юрьев 'Борис'"}));
    EXPECT_EQ(form->grid()->currentId(), edited);
    EXPECT_EQ(form->grid()->currentIndex().row(), 2);
}

// Another workstation changes the examinee while the editor is open: OK writes nothing, says so with the stored
// values and shows them; a second OK then writes the user's values. A deleted examinee closes the editor.
TEST_F(Editor, AnExamineeChangedElsewhereIsNotOverwrittenUnseen)
{
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Борисов", 30);
    dm->ReopenUserQuery();
    // A second data module on the same database stands for another workstation.
    auto elsewhere = openDataModule();
    elsewhere->openDatabase(dm->CurrentDbId);

    // The editor starts from the examinee as read before the change made elsewhere.
    TUser_Form editor(*dm, QStringLiteral("Edit"), dm->userQuery().examinee(0));
    child<QLineEdit>(&editor, "Fio_Edit")->setText(QStringLiteral("Борисов Борис"));
    // The other workstation's change lands after the editor has loaded its values and before OK.
    elsewhere->updateExaminee(id, {QStringLiteral("Борисова"), 31, QStringLiteral("Ж"), {}});
    clickChild(&editor, "Ok_Button");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Данные испытуемого изменены на другом рабочем месте")))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("ФИО: Борисова"))) << dialogs.last().text.toStdString();
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // The editor now shows the stored values in place of what the user typed.
    EXPECT_EQ(child<QLineEdit>(&editor, "Fio_Edit")->text(), QStringLiteral("Борисова"));
    EXPECT_EQ(child<QComboBox>(&editor, "Sex_ComboBox")->currentText(), QStringLiteral("Женский"));

    child<QLineEdit>(&editor, "Fio_Edit")->setText(QStringLiteral("Борисова Анна"));
    // After the stored values have been shown, a second OK is accepted and writes the user's name.
    clickChild(&editor, "Ok_Button");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    dm->ReopenUserQuery();
    EXPECT_EQ(names(*dm), QStringList{"Борисова Анна"});

    // A new editor on the renamed row. The examinee is deleted elsewhere before OK is clicked.
    TUser_Form late(*dm, QStringLiteral("Edit"), dm->userQuery().examinee(0));
    child<QLineEdit>(&late, "Fio_Edit")->setText(QStringLiteral("Кто-то"));
    elsewhere->deleteExaminees({id});
    dialogs.shown.clear();
    clickChild(&late, "Ok_Button");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Испытуемый удалён на другом рабочем месте, ваши изменения не записаны."));
    // OK on the deleted examinee shows one box and closes the editor rejected.
    EXPECT_EQ(late.result(), QDialog::Rejected);
}

TEST_F(Editor, DeletionRemovesExactlyTheSelectedRowsAfterTheRightQuestion)
{
    auto dm = openWithDatabase();
    for (const char* n : {"А", "Б", "В", "Г", "Д"})
        add(*dm, QString::fromUtf8(n), 30);
    auto form = openMainWindow(*dm);
    TExamineeGrid* grid = form->grid();
    auto* selection = grid->selectionModel();
    auto selectRow = [&](int row) {
        selection->select(dm->userQuery().index(row, ExamineeModel::FioColumn),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    // Two rows, selected bottom first: the selection keeps that order.
    grid->setCurrentRow(3);
    // Row 3 is made current, then row 1 is added to the selection. selectedIds lists them in that
    // order.
    selectRow(1);
    EXPECT_EQ(grid->selectedIds(), (QList<qint64>{dm->userQuery().idAt(3), dm->userQuery().idAt(1)}));
    // Answering No leaves all five rows.
    dialogs.answer(BoxAnswer::No);
    action(*form, "DelTest")->trigger();
    // The question for several rows, with No as its default.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Вы действительно желаете удалить группу тестируемых?"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Подтверждение удаления"));
    EXPECT_EQ(dialogs.last().defaultAnswer, BoxAnswer::No);
    EXPECT_EQ(names(*dm).size(), 5);
    dialogs.answer(BoxAnswer::Yes);
    action(*form, "DelTest")->trigger();
    // Б and Г, rows 1 and 3, are gone.
    EXPECT_EQ(names(*dm), (QStringList{"А", "В", "Д"}));

    // One selected row that is not the current one: that row goes, the current one stays current.
    grid->setCurrentRow(0);
    const qint64 current = dm->userQuery().idAt(2);
    // The rows are now А, В, Д. The current row moves to Д without changing the selection, which
    // still holds only А.
    selection->setCurrentIndex(dm->userQuery().index(2, ExamineeModel::FioColumn), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(grid->currentId(), current);
    dialogs.answer(BoxAnswer::Yes);
    action(*form, "DelTest")->trigger();
    // The question for a single row.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Вы действительно желаете удалить тестируемого?"));
    EXPECT_EQ(names(*dm), (QStringList{"В", "Д"}));
    // Only А went, and Д is still the current row.
    EXPECT_EQ(grid->currentId(), current);
}

TEST_F(Editor, AnExamineeWhoseGroupWasDeletedOpensWithoutGroupAndSavesNone)
{
    auto dm = openWithDatabase();
    const int group = dm->addGroup(QStringLiteral("Первая"));
    dm->addGroup(QStringLiteral("Вторая"));
    const qint64 id = add(*dm, "Петров", 30, "М", "Первая");
    // The group is deleted after the examinee was put in it.
    dm->deleteGroup(group);
    dm->ReopenUserQuery();
    const Examinee before = dm->userQuery().examinee(dm->userQuery().rowOfId(id));
    TUser_Form editor(*dm, QStringLiteral("Edit"), before);
    auto* groups = child<QComboBox>(&editor, "Group_ComboBox");
    // The box lists only the remaining group, and none is selected.
    EXPECT_EQ(groups->count(), 1);
    EXPECT_EQ(groups->currentIndex(), -1);
    // The Up key raises the age from 30 to 31, a change that lets OK proceed.
    QTest::keyClick(child<QWidget>(&editor, "Age_SpinEdit"), Qt::Key_Up);
    clickChild(&editor, "Ok_Button");
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    dm->ReopenUserQuery();
    const Examinee after = dm->userQuery().examinee(dm->userQuery().rowOfId(id));
    // The examinee is saved with no group and the new age.
    EXPECT_TRUE(after.group.isEmpty());
    EXPECT_EQ(after.age, 31);
}

TEST_F(Editor, GroupsAreAddedUntrimmedRenamedWithoutTouchingExamineesAndNeverEmpty)
{
    auto dm = openWithDatabase();
    const qint64 id = add(*dm, "Петров", 30, "М", "Первая");
    dm->addGroup(QStringLiteral("Первая"));
    TGroup_Form form(*dm);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Группы тестируемых"));
    auto* grid = child<QTableWidget>(&form, "Group_DBGrid");
    auto listed = [&] {
        QStringList out;
        for (int row = 0; row < grid->rowCount(); ++row)
            out << grid->item(row, 0)->text();
        return out;
    };

    // The name is stored exactly as typed, spaces included.
    dialogs.type(QStringLiteral("  Вторая "));
    clickChild(&form, "Add_But");
    EXPECT_EQ(dialogs.inputsShown.back().title, QStringLiteral("Добавить группу"));
    EXPECT_EQ(dialogs.inputsShown.back().label, QStringLiteral("Группа"));
    // A cancelled input adds nothing, so two groups remain.
    dialogs.type(std::nullopt); // cancelled: nothing added
    clickChild(&form, "Add_But");
    EXPECT_EQ(dm->groupNames().size(), 2);
    EXPECT_TRUE(dm->groupNames().contains(QStringLiteral("  Вторая ")));

    grid->setCurrentCell(listed().indexOf(QStringLiteral("Первая")), 0);
    // An empty new name is refused with one error box, and the group keeps its old name.
    dialogs.type(QString());
    clickChild(&form, "Edit_But");
    EXPECT_EQ(dialogs.inputsShown.back().title, QStringLiteral("Изменить название группы"));
    EXPECT_EQ(dialogs.inputsShown.back().initial, QStringLiteral("Первая"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
    EXPECT_TRUE(listed().contains(QStringLiteral("Первая")));

    dialogs.type(QStringLiteral("Основная"));
    clickChild(&form, "Edit_But");
    EXPECT_TRUE(listed().contains(QStringLiteral("Основная")));
    dm->ReopenUserQuery();
    // The rename changes only the group list. The examinee still reads Первая.
    EXPECT_EQ(dm->userQuery().examinee(dm->userQuery().rowOfId(id)).group, QStringLiteral("Первая"));

    grid->setCurrentCell(listed().indexOf(QStringLiteral("Основная")), 0);
    dialogs.answer(BoxAnswer::Yes);
    clickChild(&form, "Del_But");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Вы действительно хотите удалить группу?"));
    // Only the untrimmed Вторая remains after the deletion.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("  Вторая ")});
}

} // namespace
} // namespace dovrel::test
