#pragma once
// Pressing the report buttons of a results window (dovrel::report::makeReportButtons) as a user would.
#include "Modal.h"

#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>

namespace dovrel::test {

// "Печать...": the print preview is looked at and closed; returns how many pages it showed.
inline int pressPrint(QWidget& window)
{
    int pages = 0;
    whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            preview->updatePreview();
            pages = preview->pageCount();
        }
        dialog.reject();
    });
    if (auto* button = window.findChild<QPushButton*>(QStringLiteral("Print_But")))
        button->click();
    else
        ADD_FAILURE() << "no Print_But";
    return pages;
}

// "Сохранить PDF...": the file dialog is answered with `path`.
inline void pressSavePdf(QWidget& window, const QString& path)
{
    whenModal<QFileDialog>([path](QFileDialog& dialog) {
        dialog.selectFile(path);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    if (auto* button = window.findChild<QPushButton*>(QStringLiteral("Pdf_But")))
        button->click();
    else
        ADD_FAILURE() << "no Pdf_But";
}

} // namespace dovrel::test
