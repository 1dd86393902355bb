// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the pointer, wheel and key handlers of the component's controls.
#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

#include "Quavex.h"
#include "ErrorBoundary.h"
#include "scene/ViewGeometry.h"

namespace quavex {

inline constexpr auto kNoButton = static_cast<TMouseButton>(255);

inline TMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return mbLeft;
        case Qt::RightButton:
            return mbRight;
        case Qt::MiddleButton:
            return mbMiddle;
        default:
            return kNoButton;
    }
}

// Pointer coordinates in pixels of the control that got the event.
inline QPoint EventPoint(const QMouseEvent* event) { return event->position().toPoint(); }

// The vertical wheel turn in the platform's units (120 a notch), as a 16-bit value.
inline int16_t WheelDeltaOf(const QWheelEvent* event) {
    return static_cast<int16_t>(std::clamp(event->angleDelta().y(), -32768, 32767));
}

// Runs a handler's work: any error is swallowed (the rest of the work is skipped). The event is
// taken either way: Qt would otherwise hand it on to the parent widgets, which the component's
// controls never do with their pointer events.
template <class Work>
void Guarded(QEvent* event, Work&& work) {
    quavex::toolkit::Guard(std::forward<Work>(work));
    event->accept();
}

}  // namespace quavex
