// SPDX-License-Identifier: LGPL-2.1-or-later
// The scroll bar's keys (it holds the keyboard focus while the pointer is over the panel) and
// wheel: the amplitude keys, the space key that plays, pauses and resumes, and wheel zoom.
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>

#include "AudioBackend.h"
#include "component/HostEvents.h"
#include "interaction/Interaction.h"
#include "interaction/InteractionKeys.h"
#include "Quavex.h"
#include "ErrorBoundary.h"

namespace quavex {

bool TQuavex::ScrollBarKeyDown(QKeyEvent* event, uint16_t& Code) {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        Code = VirtualKeyFromQt(event->key(), event->modifiers());
        // The host may change the key. A handler that frees the component (with this scroll bar)
        // ends the key's handling: false, so that the bar does nothing with it.
        const QPointer<TQuavex> self(this);
        if (!RaiseEvent(this, FOnKeyDown, ParentSender(), Code)) return false;
        TBassStreamItem* item = StreamItem(bActiveIndex);
        // Keypad plus and minus: the waveform's height, in steps of 0.2 without bound.
        if (item && dAllowAmplitudeChangeWithKey && (Code == VK_SUBTRACT || Code == VK_ADD))
            SetSampleAmplitude(static_cast<float>(static_cast<double>(dSampleAmplitude) + (Code == VK_ADD ? 0.2 : -0.2)));
        // Space: pause, resume, or play the selection. A space the component used is not handed on,
        // so the scroll bar does not act on it as well.
        item = StreamItem(bActiveIndex);
        if (item && Code == VK_SPACE && dAllowQuickPlay) {
            if (FOnPause) {
                bool handled = false;
                if (!RaiseEvent(this, FOnPause, ScrollBarSample, static_cast<uint32_t>(bActiveIndex), item->Channel,
                                handled) ||
                    handled)
                    return false;
                item = StreamItem(bActiveIndex);
                if (!item) return false;
            }
            CollectSelectionSync(bActiveIndex);
            const uint32_t state = audio::ChannelIsActive(item->Channel);
            if (state == audio::AUDIO_ACTIVE_PAUSED || state == audio::AUDIO_ACTIVE_PLAYING) {
                TouchPlayback(bActiveIndex);
                if (state == audio::AUDIO_ACTIVE_PAUSED) {
                    audio::ChannelPlay(item->Channel, false);
                    item->Playing = plPlaying;
                } else {
                    audio::ChannelPause(item->Channel);
                    item->Playing = plPaused;
                }
                return false;
            }
            PlaySelection();
            if (!self) return false;
        }
        // Every other key (and a space that started the selection) goes on to the scroll bar.
        return true;
    });
}

void TQuavex::ScrollBarWheel(QWheelEvent* event) {
    Guarded(event, [&] {
        int16_t delta = WheelDeltaOf(event);
        if (delta == 0 && event->angleDelta().y() == 0) return;
        WheelZoom(delta);
        (void)RaiseEvent(this, FOnMouseWheel, ParentSender(), delta);
    });
}

namespace {
// The scroll bar's own keys, as the platform's scroll bars take them: left and up step back,
// right and down step on, the page keys by LargeChange, Home and End go to the ends. (Qt's
// horizontal scroll bars would step the other way on the arrow keys.) False for other keys.
bool ScrollKey(QScrollBar& bar, int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_PageUp:
            bar.triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_PageDown:
            bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_Home:
            bar.triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            bar.triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        default:
            return false;
    }
}
}  // namespace

void TSampleScrollBar::keyPressEvent(QKeyEvent* event) {
    uint16_t code = 0;
    if (!component_->ScrollBarKeyDown(event, code)) {
        event->accept();
        return;
    }
    // The scroll bar's own handling sees the key as the host's handler left it.
    int key = event->key();
    if (code != VirtualKeyFromQt(event->key(), event->modifiers())) {
        const QtKeyOfVirtualKey changed = QtKeyFromVirtualKey(code);
        if (changed.Key == Qt::Key_unknown) {
            event->accept();
            return;
        }
        key = changed.Key;
    }
    if (ScrollKey(*this, key))
        event->accept();
    else
        event->ignore();
}

// A click in the groove (also held, repeating) and the page keys: Qt has moved the slider by its
// page step, the thumb's size; the bar moves by LargeChange from where it is instead. The value
// follows the slider once this returns.
void TSampleScrollBar::TakePageAction(int Action) {
    if (Action == SliderPageStepAdd)
        setSliderPosition(value() + LargeChange);
    else if (Action == SliderPageStepSub)
        setSliderPosition(value() - LargeChange);
}

// The wheel zooms; it does not scroll the bar.
void TSampleScrollBar::wheelEvent(QWheelEvent* event) { component_->ScrollBarWheel(event); }

}  // namespace quavex
