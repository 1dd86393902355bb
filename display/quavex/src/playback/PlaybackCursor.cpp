// SPDX-License-Identifier: LGPL-2.1-or-later
// The playback cursor of every frame, and the scroll bar following it.
#include "AudioBackend.h"
#include "component/HostEvents.h"
#include "Quavex.h"

namespace quavex {

namespace {
// Where playback stands, as a fraction of the channel's length (0 when the library cannot say).
float PlayedFraction(uint32_t channel) {
    const int64_t position = audio::ChannelGetPosition(channel, audio::AUDIO_POS_BYTE);
    const int64_t length = audio::ChannelGetLength(channel, audio::AUDIO_POS_BYTE);
    if (position < 0 || length <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(position) / static_cast<double>(length));
}
}  // namespace

void TQuavex::UpdatePlaybackCursor(int64_t Index) {
    // A hidden component draws nothing: its cursor waits.
    if (!isVisible()) return;
    if (!StreamItem(Index)) return;
    // What the selection-end synchronisation did since the last frame reaches the record.
    CollectSelectionSync(Index);
    float f = 0.0f;
    if (FOnNeedPlaybackPosition) {
        // The host knows the position (it plays the stream itself).
        int64_t position = 0;
        if (!RaiseEvent(this, FOnNeedPlaybackPosition, this, static_cast<uint32_t>(Index), position)) return;
        const TBassStreamItem* item = StreamItem(Index);
        if (!item) return;
        if (item->Length != 0)
            f = static_cast<float>(static_cast<double>(position) / static_cast<double>(item->Length));
    } else {
        // Else the backend's, while the channel is stopped, playing or paused.
        const uint32_t channel = StreamItem(Index)->Channel;
        const uint32_t state = audio::ChannelIsActive(channel);
        if (state != audio::AUDIO_ACTIVE_STOPPED && state != audio::AUDIO_ACTIVE_PLAYING &&
            state != audio::AUDIO_ACTIVE_PAUSED)
            return;
        f = PlayedFraction(channel);
        // The view keeps the cursor in its middle in the first half and reaches the end with it.
        if (bFollowCursor && state == audio::AUDIO_ACTIVE_PLAYING && ScrollBarSample) {
            const float g = PlayedFraction(channel);
            TSampleScrollBar& bar = *ScrollBarSample;
            if (g > 0.5f)
                bar.setValue(static_cast<int32_t>(static_cast<double>(bar.maximum() - bar.pageStep()) * g));
            else
                bar.setValue(static_cast<int32_t>(static_cast<double>(bar.maximum()) * g) - bar.pageStep() / 2);
        }
    }
    // The fraction of the stream, in the waveform's x units (half its primitive count).
    const TBassStreamItem* item = StreamItem(Index);
    if (!item) return;
    BuildCursorBuffer(Index, f * (static_cast<float>(item->VertexCount_Waveform) / 2.0f));
}

}  // namespace quavex
