// SPDX-License-Identifier: LGPL-2.1-or-later
// TutorialDialogs: the one way the tutorial windows show messages and ask for file names. Tests
// install a handler of their own that records or answers instead of showing a modal box.
#pragma once

#include <QString>

class QWindow;

namespace tutorial {

enum class TMessageKind {
    Plain,  // a plain message box with the program's name as caption
    Error,  // an error dialog with an OK button
};

class TDialogHandler {
public:
    virtual ~TDialogHandler() = default;
    virtual void ShowMessage(QWindow* Parent, TMessageKind Kind, const QString& Text) = 0;
    // The chosen file name; empty when cancelled. Neither dialog has a filter.
    virtual QString OpenFileName(QWindow* Parent) = 0;
    virtual QString SaveFileName(QWindow* Parent) = 0;
};

// The handler in use: the standard message boxes and file dialogs unless another is installed.
TDialogHandler& Dialogs();
// Installs a handler (not owned; it must outlive its use). nullptr restores the standard one.
void SetDialogHandler(TDialogHandler* Handler);

}  // namespace tutorial
