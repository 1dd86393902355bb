// SPDX-License-Identifier: LGPL-2.1-or-later
// The one way the display library shows a message box: replaceable by a hook, so that tests
// record the boxes and answer them instead of blocking on a modal window.
#include <QMessageBox>
#include <QString>

#include <mutex>

#include "Quavex.h"

namespace quavex {

namespace {
std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
DialogHook& Hook() {
    static DialogHook hook;
    return hook;
}
}  // namespace

DialogHook SetDialogHook(DialogHook NewHook) {
    std::lock_guard lock(HookMutex());
    DialogHook previous = std::move(Hook());
    Hook() = std::move(NewHook);
    return previous;
}

int ShowDialog(const DialogRequest& Request) {
    DialogHook hook;
    {
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    if (hook) return hook(Request);

    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title = QStringLiteral("Warning");
    switch (Request.Kind) {
    case TDialogKind::Warning: break;
    case TDialogKind::Error:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        break;
    case TDialogKind::Information:
        icon = QMessageBox::Information;
        title = QStringLiteral("Information");
        break;
    case TDialogKind::Confirmation:
        icon = QMessageBox::Question;
        title = QStringLiteral("Confirm");
        break;
    }
    QMessageBox::StandardButtons buttons;
    if (Request.Buttons & dbOK) buttons |= QMessageBox::Ok;
    if (Request.Buttons & dbYes) buttons |= QMessageBox::Yes;
    if (Request.Buttons & dbNo) buttons |= QMessageBox::No;
    if (buttons == QMessageBox::StandardButtons()) buttons = QMessageBox::Ok;
    QMessageBox box(icon, title, QString::fromStdU16String(Request.Text), buttons, Request.Parent);
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

int TQuavex::MessageDlg(const std::u16string& Text, TDialogKind Kind, int Buttons, bool HonourSuppressErrors) {
    if (HonourSuppressErrors && bSuppressErrors) return mrNone;
    DialogRequest request;
    request.Kind = Kind;
    request.Text = Text;
    request.Buttons = Buttons;
    // The box belongs to the host window: the top-level window the component lives in.
    request.Parent = window();
    return ShowDialog(request);
}

}  // namespace quavex
