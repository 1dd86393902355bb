// SPDX-License-Identifier: LGPL-2.1-or-later
#include "DemoDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quavexbench {

// Fills the three replaceable callbacks with modal Qt dialogs, each parented to the caller's
// widget and blocking until it is answered.
TDemoDialogs InteractiveDialogs() {
    TDemoDialogs d;
    d.Message = [](QWidget* parent, TBoxKind kind, const QString& text) {
        QMessageBox box(kind == TBoxKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                        QStringLiteral("Quavexbench"), text, QMessageBox::Ok, parent);
        box.exec();
    };
    d.OpenFile = [](QWidget* parent, const QString& filter) {
        // The empty caption and directory leave title and starting folder to Qt; cancelling
        // returns a null QString, which also tests as empty.
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };
    d.SaveFile = [](QWidget* parent, const QString& fileName, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, QString(), fileName, filter);
    };
    return d;
}

}  // namespace quavexbench
