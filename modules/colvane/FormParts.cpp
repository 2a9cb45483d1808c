/*
 * Builds the pieces the module's windows share: a group box of caption and value labels, bold navy
 * grid headers, and the flags and fixed size of a module window.
 */
#include "FormParts.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace dovrel::colvane {

QGroupBox* examineeBox(QWidget* parent, const std::vector<ExamineeField>& fields)
{
    auto* box = new QGroupBox(QStringLiteral("Информация о тестируемом"), parent);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignLeft);
    // Each field adds one form row; addRow turns the caption into its own label, and the value
    // label takes the field's name as its object name.
    for (const ExamineeField& f : fields) {
        auto* value = new QLabel(f.value, box);
        value->setObjectName(f.name);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, kNavy);
        value->setPalette(palette);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(f.caption, value);
    }
    return box;
}

void styleHeader(QAbstractItemModel& model)
{
    QFont bold;
    bold.setBold(true);
    // Only the columns the model has at this call are styled, so call this after the model has its
    // columns.
    for (int c = 0; c < model.columnCount(); ++c) {
        model.setHeaderData(c, Qt::Horizontal, bold, Qt::FontRole);
        model.setHeaderData(c, Qt::Horizontal, kNavy, Qt::ForegroundRole);
    }
}

void setUpModuleWindow(QWidget& window, const QString& caption)
{
    window.setWindowTitle(caption);
    window.setWindowFlags(window.windowType() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    // The fixed size applies only when a layout is already set, so call this after building the
    // layout.
    if (window.layout())
        window.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace dovrel::colvane
