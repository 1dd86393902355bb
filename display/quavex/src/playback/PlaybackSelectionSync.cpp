// SPDX-License-Identifier: LGPL-2.1-or-later
// The selection-end synchronisation on the component's side: the procedure handed to the audio
// engine (it runs on the engine's thread) and the window thread's half of the board it shares
// (see PlaybackSync.h for how the two keep the slot's record consistent).
#include <QTimer>

#include "AudioBackend.h"
#include "playback/PlaybackShared.h"
#include "Quavex.h"
#include "ErrorBoundary.h"

namespace quavex {

namespace {
// How soon a pause still ahead of the output is looked at again.
constexpr int kAheadRecheckMs = 5;
}  // namespace

void TQuavex::FreePlaybackShared(PlaybackShared* Shared) { delete Shared; }

TQuavex::PlaybackShared& TQuavex::Playback() {
    if (!playbackShared_) playbackShared_.reset(new PlaybackShared(this));
    return *playbackShared_;
}

void TQuavex::SelectionEndSync(uint32_t Handle, uint32_t Channel, uint32_t, void* User) {
    quavex::toolkit::Guard([&] {
        // The board was made on the window thread before the synchronisation was set.
        auto* self = static_cast<TQuavex*>(User);
        if (self && self->playbackShared_) self->playbackShared_->Board.SelectionEnd(Handle, Channel);
    });
}

void TQuavex::CollectSelectionSync(int64_t Index) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item || !playbackShared_) return;
    SelectionSyncBoard& board = playbackShared_->Board;
    const SelectionSyncBoard::Pending pending = board.Take(Index, item->Channel);
    if (!pending.Known) return;
    item->SelectionRepeatCount = pending.RepeatsLeft;
    std::vector<SelectionSyncOutcome> ahead;  // pauses the output has not reached yet
    for (const SelectionSyncOutcome& o : pending.Outcomes) {
        // Only what is still true: the synchronisation is still the slot's and the channel is
        // still as the procedure left it.
        if (o.Channel != item->Channel || o.Sync == 0 || o.Sync != item->SyncSelEnd) continue;
        const uint32_t state = audio::ChannelIsActive(item->Channel);
        if (o.Paused && state == audio::AUDIO_ACTIVE_PLAYING) {
            // The procedure ran where decoding reached the selection end, ahead of the output;
            // the channel pauses when the output gets there.
            ahead.push_back(o);
            continue;
        }
        if (o.Paused && state == audio::AUDIO_ACTIVE_PAUSED) {
            item->Playing = plPaused;
            item->PlayingSelection = false;
            item->SyncSelEnd = 0;
        }
        if (o.Stopped && state == audio::AUDIO_ACTIVE_STOPPED) item->Playing = plStoped;
    }
    board.Publish(Index, item->Channel, item->SelectionStart, bRewind, item->SelectionRepeatCount);
    if (!ahead.empty()) {
        board.Requeue(Index, item->Channel, ahead);
        QTimer::singleShot(kAheadRecheckMs, this, [this, Index] { CollectSelectionSync(Index); });
    }
}

void TQuavex::CollectAllSelectionSyncs() {
    for (size_t i = 0; i < bStreams.Index.size(); ++i) CollectSelectionSync(static_cast<int64_t>(i));
}

void TQuavex::TouchPlayback(int64_t Index) {
    if (playbackShared_) playbackShared_->Board.Touch(Index);
}

void TQuavex::MoveSelectionEndSync(int64_t Index) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return;
    SelectionSyncBoard& board = Playback().Board;
    board.RemoveSync(item->Channel, item->SyncSelEnd);
    // What the old synchronisation did up to its removal is recorded before it is replaced.
    CollectSelectionSync(Index);
    board.Publish(Index, item->Channel, item->SelectionStart, bRewind, item->SelectionRepeatCount);
    item->SyncSelEnd = board.SetSync(item->Channel, item->SelectionEnd, &TQuavex::SelectionEndSync, this);
}

}  // namespace quavex
