// SPDX-License-Identifier: LGPL-2.1-or-later
// The display library's message boxes: what a box asks, the answers, and the hook that lets a host
// or a test answer instead of the box.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace quavex {

// Every message box of the display library goes through ShowDialog. Tests (and hosts) may
// replace the box by a hook that records the request and returns the answer.
enum class TDialogKind { Warning, Error, Information, Confirmation };
enum TDialogButton : int { dbOK = 1, dbYes = 2, dbNo = 4 };
// Answers, as the modal results of the original dialogs.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct DialogRequest {
    TDialogKind Kind = TDialogKind::Warning;
    std::u16string Text;
    int Buttons = dbOK;         // TDialogButton flags
    QWidget* Parent = nullptr;  // the host window the box belongs to
};

using DialogHook = std::function<int(const DialogRequest&)>;
// Replaces the message box by Hook (an empty hook restores the box); returns the previous hook.
DialogHook SetDialogHook(DialogHook Hook);
// Shows the box (or asks the hook) and returns the answer (a TModalResult).
int ShowDialog(const DialogRequest& Request);

}  // namespace quavex
