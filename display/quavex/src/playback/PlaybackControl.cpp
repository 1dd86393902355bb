// SPDX-License-Identifier: LGPL-2.1-or-later
// Starting, resuming, pausing and stopping a stream, and playing the selection with its repeats.
#include <QPointer>

#include "AudioBackend.h"
#include "component/HostEvents.h"
#include "playback/PlaybackShared.h"
#include "Quavex.h"

namespace quavex {

namespace {
// Raises OnPlay; Handled tells whether the handler took the request over. False when the handler
// freed the component.
bool RaisePlay(TQuavex* component, const TQuavexPlay& event, int64_t index, uint32_t channel, int64_t position,
               int64_t endPosition, bool& handled) {
    handled = false;
    return RaiseEvent(component, event, component, static_cast<uint32_t>(index), channel, position, endPosition,
                      handled);
}
}  // namespace

// A request a handler took over counts as done: the result is true. A handler that frees the
// component ends the request; it counts as done only when the handler took it over.
bool TQuavex::PlayStream(int64_t Index, int64_t StartPos, int64_t EndPos, bool FadeIn) {
    if (!StreamItem(Index)) return false;
    CollectSelectionSync(Index);
    // The host hears of every request first and may take it over.
    bool handled = false;
    if (!RaisePlay(this, FOnPlay, Index, StreamItem(Index)->Channel, StartPos, EndPos, handled) || handled)
        return handled;
    TBassStreamItem* item = StreamItem(Index);
    if (!item || item->Channel == 0) return false;
    const uint32_t channel = item->Channel;
    // Without a position a paused channel resumes where it paused.
    if (StartPos == -1 && audio::ChannelIsActive(channel) == audio::AUDIO_ACTIVE_PAUSED) {
        TouchPlayback(Index);
        const bool ok = audio::ChannelPlay(channel, false);
        if (ok) item->Playing = plPlaying;
        return ok;
    }
    // A fresh start: the host is asked again, as before every start.
    if (!RaisePlay(this, FOnPlay, Index, channel, StartPos, EndPos, handled) || handled) return handled;
    item = StreamItem(Index);
    if (!item || item->Channel == 0) return false;
    TouchPlayback(Index);
    audio::ChannelSetPosition(item->Channel, StartPos, audio::AUDIO_POS_BYTE);  // -1 fails, as it may
    audio::ChannelUpdate(item->Channel, 0);
    if (item->ChannelVol == 0) item->ChannelVol = 100;
    if (FadeIn) {
        audio::ChannelSetAttribute(item->Channel, audio::AUDIO_ATTRIB_VOL, 0.0f);
        audio::ChannelSlideAttribute(item->Channel, audio::AUDIO_ATTRIB_VOL, static_cast<float>(item->ChannelVol), 1000);
    } else {
        audio::ChannelSetAttribute(item->Channel, audio::AUDIO_ATTRIB_VOL, static_cast<float>(item->ChannelVol));
    }
    const bool ok = audio::ChannelPlay(item->Channel, false);
    item->Playing = ok ? plPlaying : plStoped;
    return ok;
}

bool TQuavex::StopStream(int64_t Index) {
    if (!StreamItem(Index)) return false;
    CollectSelectionSync(Index);
    bool handled = false;
    if (!RaiseEvent(this, FOnStop, this, static_cast<uint32_t>(Index), StreamItem(Index)->Channel, handled) || handled)
        return handled;
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return false;
    TouchPlayback(Index);
    // The selection-end synchronisation stays set; PlayingSelection is left as it is.
    const bool ok = audio::ChannelStop(item->Channel);
    if (ok) item->Playing = plStoped;
    return ok;
}

bool TQuavex::PauseStream(int64_t Index) {
    if (!StreamItem(Index)) return false;
    CollectSelectionSync(Index);
    bool handled = false;
    if (!RaiseEvent(this, FOnPause, this, static_cast<uint32_t>(Index), StreamItem(Index)->Channel, handled) ||
        handled)
        return handled;
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return false;
    TouchPlayback(Index);
    // Decided by the recorded state, not by the library's.
    if (item->Playing == plPaused) {
        const bool ok = audio::ChannelPlay(item->Channel, false);
        item->Playing = plPlaying;
        return ok;
    }
    const bool ok = audio::ChannelPause(item->Channel);
    switch (audio::ChannelIsActive(item->Channel)) {
        case audio::AUDIO_ACTIVE_STOPPED:
        case audio::AUDIO_ACTIVE_STALLED:
            item->Playing = plStoped;
            break;
        case audio::AUDIO_ACTIVE_PLAYING:
            item->Playing = plPlaying;
            break;
        case audio::AUDIO_ACTIVE_PAUSED:
            item->Playing = plPaused;
            break;
        default:
            break;
    }
    return ok;
}

void TQuavex::PlaySelection() {
    if (TBassStreamItem* item = StreamItem(bActiveIndex)) PlayFrom(item->SelectionStart, false);
}

void TQuavex::PlayFrom(int64_t StartPos, bool FromPosition) {
    const int64_t index = bActiveIndex;
    if (!StreamItem(index)) return;
    CollectSelectionSync(index);
    // The host may take the request over, or free the component; so may the handlers below.
    const QPointer<TQuavex> self(this);
    TBassStreamItem* item = StreamItem(index);
    bool handled = false;
    if (!RaisePlay(this, FOnPlay, index, item->Channel, StartPos, item->SelectionEnd, handled) || handled) return;
    item = StreamItem(index);
    if (!item) return;
    // The selection plays from its start unless a position is given (the middle button).
    if (!FromPosition) StartPos = item->SelectionStart;
    // A slot whose cache is still being computed has no channel yet: one is made now.
    if (item->Channel == 0) {
        OpenPlaybackChannel(index, 0);
        if (!self) return;
        item = StreamItem(index);
        if (!item) return;
    }
    // The old synchronisation goes first, and what it did up to then is recorded ...
    SelectionSyncBoard& board = Playback().Board;
    board.RemoveSync(item->Channel, item->SyncSelEnd);
    CollectSelectionSync(index);
    // ... so that the repeats start afresh for the new one.
    item->SelectionRepeatCount = bSelectionRepeat;
    board.Arm(index, item->Channel, item->SelectionStart, bSelectionRepeat, bRewind);
    TouchPlayback(index);
    item->SyncSelEnd = board.SetSync(item->Channel, item->SelectionEnd, &TQuavex::SelectionEndSync, this);
    PlayStream(index, StartPos, item->SelectionEnd, false);
    if (self && (item = StreamItem(index))) item->PlayingSelection = true;
}

}  // namespace quavex
