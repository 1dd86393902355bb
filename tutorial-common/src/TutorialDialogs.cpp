// SPDX-License-Identifier: LGPL-2.1-or-later
// The standard dialogs of the tutorial windows: Qt's message boxes and file dialogs, kept above
// the window that asked for them.
#include "TutorialDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>

namespace tutorial {

namespace {

// Makes the dialog a transient child of the window, so that it stays above it and is centred on
// it. The window may be a widget's or a Qt Quick window: a QWindow serves both.
void KeepAbove(QWidget& dialog, QWindow* parent) {
    if (!parent) return;
    dialog.winId();
    if (QWindow* handle = dialog.windowHandle()) handle->setTransientParent(parent);
}

class TStandardDialogs final : public TDialogHandler {
public:
    void ShowMessage(QWindow* Parent, TMessageKind Kind, const QString& Text) override {
        const bool error = Kind == TMessageKind::Error;
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                        error ? QStringLiteral("Error") : QCoreApplication::applicationName(), Text,
                        QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        KeepAbove(box, Parent);
        box.exec();
    }
    QString OpenFileName(QWindow* Parent) override { return Ask(Parent, QFileDialog::AcceptOpen); }
    QString SaveFileName(QWindow* Parent) override { return Ask(Parent, QFileDialog::AcceptSave); }

private:
    static QString Ask(QWindow* parent, QFileDialog::AcceptMode mode) {
        QFileDialog dialog;
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setWindowModality(Qt::ApplicationModal);
        KeepAbove(dialog, parent);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }
};

TStandardDialogs standardDialogs;
TDialogHandler* current = &standardDialogs;

}  // namespace

TDialogHandler& Dialogs() { return *current; }

void SetDialogHandler(TDialogHandler* Handler) { current = Handler ? Handler : &standardDialogs; }

}  // namespace tutorial
