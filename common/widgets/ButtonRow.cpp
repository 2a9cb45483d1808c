/*
 * Builds the OK and Отмена row at a dialog's foot, both buttons parented to a QDialogButtonBox
 * that the window owns; only Отмена is wired, to reject, and OK is left for the caller to connect.
 */
#include "ButtonRow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace dovrel {

OkCancel okCancelButtons(QDialog& window, const OkCancelNames& names)
{
    auto* row = new QDialogButtonBox(&window);
    auto* ok = new QPushButton(names.okText, row);
    ok->setObjectName(names.ok);
    auto* cancel = new QPushButton(QStringLiteral("&Отмена"), row);
    cancel->setObjectName(names.cancel);
    row->addButton(ok, QDialogButtonBox::AcceptRole);
    row->addButton(cancel, QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Without this, Отмена could turn default while it has the focus; Enter keeps pressing OK.
    cancel->setAutoDefault(false);
    QObject::connect(row, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    return {row, ok, cancel};
}

} // namespace dovrel
