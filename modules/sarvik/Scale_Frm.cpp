#include "Scale_Frm.h"

#include "Data_Frm.h"
#include "Dialogs.h"
#include "Look_Unit.h"
#include "ModuleKit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sarvik {

namespace {

// The editor of a raw-score cell: digits only, two at most (what the typed digit would replace counts as gone);
// Backspace and the moving keys work as usual.
class ScoreEditor : public QLineEdit {
public:
    explicit ScoreEditor(QWidget* parent)
        : QLineEdit(parent)
    {
        setObjectName(QStringLiteral("Score_Editor"));
        setFrame(false);
        setAlignment(Qt::AlignCenter);
        QFont f = font();
        f.setBold(true);
        f.setPointSize(10);
        setFont(f);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        const bool character = !text.isEmpty() && text.at(0).isPrint();
        if (character) {
            if (!text.at(0).isDigit() || text.at(0) > QLatin1Char('9'))
                return;
            const int kept = static_cast<int>(this->text().size() - selectedText().size());
            if (kept + 1 > 2)
                return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

class ScoreDelegate : public GridCellDelegate {
public:
    explicit ScoreDelegate(QObject* parent)
        : GridCellDelegate(10, false, false, parent)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new ScoreEditor(parent);
        auto* self = const_cast<ScoreDelegate*>(this);
        // The cell holds what the editor shows at every moment, as a grid cell does.
        connect(editor, &QLineEdit::textEdited, editor, [self, editor] { emit self->commitData(editor); });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Called again whenever the cell changes, which the editor itself does at every key: only a value that
        // comes from elsewhere (the cell being opened) replaces the text, selected so that typing goes over it.
        auto* line = static_cast<QLineEdit*>(editor);
        const QString value = index.data().toString();
        if (line->text() != value) {
            line->setText(value);
            line->selectAll();
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QLineEdit*>(editor)->text());
    }
};

} // namespace

TScale_Form::TScale_Form(TSarvik_Data& data)
    : QDialog(nullptr)
    , data_(data)
{
    setObjectName(QStringLiteral("Scale_Form"));
    dovrel::setUpModuleWindow(*this, QStringLiteral("Ввод сырых баллов"));

    Scale_Grid = new QTableWidget(this);
    Scale_Grid->setObjectName(QStringLiteral("Scale_Grid"));
    std::vector<int> widths(ScaleCount, 40);
    widths[2] = 41;
    setUpGrid(Scale_Grid, 2, widths, 21, false);
    Scale_Grid->setItemDelegate(new ScoreDelegate(Scale_Grid));
    for (int j = 0; j < ScaleCount; ++j) {
        Scale_Grid->item(0, j)->setText(QLatin1String(ScaleNames[j]));
        Scale_Grid->item(1, j)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    // The editor is always shown on the current cell.
    Scale_Grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed);

    const dovrel::OkCancel buttons = dovrel::okCancelRow(*this);
    Ok_But = buttons.ok;
    Cancel_But = buttons.cancel;
    connect(Ok_But, &QPushButton::clicked, this, [this] { dovrel::guarded(this, [&] { Ok_ButClick(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(examineeBox(data_, this));
    layout->addWidget(Scale_Grid);
    layout->addWidget(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Damaged scores are typed in afresh.
    if (const auto row = data_.findUser(data_.ExamineeId); row && row->scoreDamage.isEmpty())
        for (int j = 0; j < ScaleCount; ++j)
            Scale_Grid->item(1, j)->setText(QString::number(row->raw[j]));
    Scale_Grid->setCurrentCell(1, 0);
    Scale_Grid->setFocus();
}

void TScale_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Scale_Grid->edit(Scale_Grid->currentIndex()); // the editor is always shown on the current cell
}

void TScale_Form::Ok_ButClick()
{
    Scores raw{};
    for (int j = 0; j < ScaleCount; ++j) {
        const QString text = Scale_Grid->item(1, j)->text();
        if (text.isEmpty()) {
            dovrel::Dialogs::refusal(this, QStringLiteral("Необходимо заполнить все поля."));
            return;
        }
        raw[j] = text.toInt();
    }
    data_.storeTypedScores(data_.ExamineeId, raw);
    data_.markResultStored();
    accept();
}

} // namespace sarvik
