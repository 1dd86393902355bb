// SPDX-License-Identifier: LGPL-2.1-or-later
// The logo picture does no work of its own: its pointer, wheel and key events only reach the
// component's events (with the Senders hosts have always been given), selecting, zooming and
// playing nothing.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "component/HostEvents.h"
#include "interaction/Interaction.h"
#include "interaction/InteractionKeys.h"
#include "Quavex.h"

namespace quavex {

void TSamplePicture::keyPressEvent(QKeyEvent* event) {
    Guarded(event, [&] {
        uint16_t code = VirtualKeyFromQt(event->key(), event->modifiers());
        (void)RaiseEvent(component_, component_->FOnKeyDown, component_->PanelSample, code);
    });
}

void TSamplePicture::mouseMoveEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        (void)RaiseEvent(component_, component_->FOnMouseMove, component_, at.x(), at.y());
    });
}

void TSamplePicture::mousePressEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        const TMouseButton button = ButtonOf(event->button());
        if (button == kNoButton || !component_->FOnMouseDown) return;
        // The left button's event names the component, the others the panel.
        QObject* sender = button == mbLeft ? static_cast<QObject*>(component_) : component_->PanelSample;
        (void)RaiseEvent(component_, component_->FOnMouseDown, sender, button, at.x(), at.y());
    });
}

void TSamplePicture::mouseReleaseEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        const TMouseButton button = ButtonOf(event->button());
        if ((button != mbLeft && button != mbRight) || !component_->FOnMouseUp) return;
        QObject* sender = button == mbLeft ? static_cast<QObject*>(component_) : component_->PanelSample;
        (void)RaiseEvent(component_, component_->FOnMouseUp, sender, button, at.x(), at.y());
    });
}

void TSamplePicture::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        if (event->button() == Qt::LeftButton)
            (void)RaiseEvent(component_, component_->FOnDblClick, component_, at.x(), at.y());
    });
}

void TSamplePicture::wheelEvent(QWheelEvent* event) {
    Guarded(event, [&] {
        int16_t delta = WheelDeltaOf(event);
        (void)RaiseEvent(component_, component_->FOnMouseWheel, component_->PanelSample, delta);
    });
}

}  // namespace quavex
