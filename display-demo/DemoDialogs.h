// SPDX-License-Identifier: LGPL-2.1-or-later
// The demo's dialogs: message boxes and the open and save file dialogs. The window calls them
// through these replaceable functions, so a test or the scripted tour answers them instead of a
// person.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace quavexbench {

enum class TBoxKind { Information, Error };

struct TDemoDialogs {
    // Shows a modal box with an OK button.
    std::function<void(QWidget* Parent, TBoxKind Kind, const QString& Text)> Message;
    // Asks for a file to open; an empty result means cancelled.
    std::function<QString(QWidget* Parent, const QString& Filter)> OpenFile;
    // Asks for a file to save, proposing FileName; an empty result means cancelled.
    std::function<QString(QWidget* Parent, const QString& FileName, const QString& Filter)> SaveFile;
};

// Real boxes and dialogs (QMessageBox, QFileDialog).
TDemoDialogs InteractiveDialogs();

}  // namespace quavexbench
