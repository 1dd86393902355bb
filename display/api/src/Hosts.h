// SPDX-License-Identifier: LGPL-2.1-or-later
// Where a component lives: the host's window (a widget of this process, or a native window of a
// program that is not a Qt program), the Qt application object the library may have had to make,
// and the registry of live handles.
#pragma once

#include <cstdint>
#include <memory>

#include <QPointer>
#include <QSize>

#include "Quavex.h"

class QWindow;

namespace quavexlib {

using WindowId = uintptr_t;

// One component handed out by Quavex_Create, with the host window it sits in.
struct THostedComponent {
    QPointer<quavex::TQuavex> Component;   // null once something else deleted it
    QPointer<QWidget> HostWidget;          // the host's widget (Qt hosts)
    std::unique_ptr<QWindow> ForeignHost;  // the wrapper of a foreign native window
    bool OwnsApplication = false;          // made the QApplication it runs in
    THostedComponent();
    ~THostedComponent();
    THostedComponent(const THostedComponent&) = delete;
    THostedComponent& operator=(const THostedComponent&) = delete;
};

// Makes a QApplication on the calling thread when the process has none; false when that is not
// possible (a non-GUI application object exists, or Qt cannot start). Made tells whether this
// call made it.
bool EnsureApplication(bool& Made);
// Handles pending window events when the library runs the application object itself (a host
// without a Qt event loop).
void PumpEvents();

// The client size of a host window, from Qt for a widget of this process and from the window
// system for a foreign one; an invalid size when the window does not exist.
QSize HostClientSize(WindowId Window);

// Creates a component inside Window; null when the window cannot be used.
std::unique_ptr<THostedComponent> CreateHosted(WindowId Window);
// Sizes the component to the client area of Window and shows it; false when Window is not there.
bool AlignToHost(THostedComponent& Hosted, WindowId Window);

}  // namespace quavexlib
