// SPDX-License-Identifier: LGPL-2.1-or-later
// Stream slots: opening, closing, finding a stream and creating its playback channel.
#include <QPointer>

#include "AudioBackend.h"
#include "component/HostEvents.h"
#include "Quavex.h"
#include "ErrorBoundary.h"
#include "scene/SampleGeometry.h"
#include "scene/ViewGeometry.h"

namespace quavex {

bool TQuavex::StreamOpen(const std::u16string& FileName, uint32_t Index, uint32_t BASSFlags) {
    if (!StreamItem(Index)) return false;  // no such slot: nothing is touched
    // Host handlers run on the way (the device's release, the cache's and the channel's events)
    // and one of them may free the component: nothing of it is touched after that.
    const QPointer<TQuavex> self(this);
    // Opening an open slot closes it first: its tags, channel and device go.
    StreamClose(Index);
    if (!self) return true;
    // Host handlers below may close the slot or open another stream into it; what this opening
    // still has to do is then left undone.
    const uint64_t opening = NextSlotOpening(Index);
    const auto stillOpen = [&] { return self && SlotOpening(Index) == opening; };
    TBassStreamItem& item = bStreams.Index[Index];
    item.Name = FileName;
    // The scene starts tipped by a right angle and turns into place.
    if (dSampleAnim) {
        item.StartupAnim = true;
        item.StartupAnimAngle = 0.0f;
        item.SampleRotationMatrix = MatrixRotationX(1.5707963705f);
    }
    // The tags; load results are not examined, errors leave whatever objects exist. The frames are
    // kept plain in memory for reading and editing; the flag says whether unsynchronisation goes
    // back on before the tag is written.
    quavex::toolkit::Guard([&] {
        item.ID3v1Tag = std::make_unique<tagwell::TID3v1Tag>();
        item.ID3v1Tag->LoadFromFile(FileName);
        item.ID3v2Tag = std::make_unique<tagwell::TID3v2Tag>();
        item.ID3v2Tag->LoadFromFile(FileName);
        item.ID3v2TagNeedsUnsynchronisation = item.ID3v2Tag->Unsynchronised;
        item.ID3v2Tag->RemoveUnsynchronisationOnAllFrames();
    });
    // The whole stream in view, from its start.
    item.Gfx_Pos = kViewOrigin;
    item.Zoom = 1.0;
    item.SampleAmplitude = dSampleAmplitude;
    item.Channel = 0;
    item.SelectionStart = 0;
    // An empty subsong list to fill; the flags are kept, as the playback channel is made with them
    // again whenever it is needed.
    item.Subsongs = std::make_unique<TSubsongSeeks>();
    item.BASSFlags = BASSFlags;
    // Subsongs from the tag's frames, a mix-tag or a cue sheet; a failing source does not stop the
    // opening.
    quavex::toolkit::Guard([&] {
        StreamLoadSubsongs(Index);
    });
    ++bStreams.Items;
    // From the tag's cache frame, the host, or decoding (at once or in the cache thread).
    CacheSample(Index, false);
    if (!stillOpen()) return true;
    // Without a cache yet (threaded route), these wait for the thread's packet.
    if (TBassStreamItem* slot = StreamItem(Index); slot && (!bCacheSampleInThread || !slot->SampleCache.empty())) {
        InitD3D(static_cast<int32_t>(Index));  // its first frame runs the render events
        if (!stillOpen()) return true;
        OpenPlaybackChannel(Index, BASSFlags);
        // The host's channel handler may have freed the component, closed the slot or shrunk the
        // list.
        if (stillOpen() && (slot = StreamItem(Index))) slot->SelectionEnd = slot->Length;
    }
    // Opening reports no failure: an unreadable file shows as an empty stream.
    return true;
}

uint64_t TQuavex::SlotOpening(int64_t Index) const {
    if (Index < 0 || static_cast<uint64_t>(Index) >= slotOpenings_.size()) return 0;
    return slotOpenings_[static_cast<size_t>(Index)];
}

uint64_t TQuavex::NextSlotOpening(int64_t Index) {
    if (Index < 0) return 0;
    const auto i = static_cast<size_t>(Index);
    if (slotOpenings_.size() <= i) slotOpenings_.resize(i + 1, 0);
    return slotOpenings_[i] = ++lastSlotOpening_;
}

void TQuavex::StreamClose(uint32_t Index) {
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return;
    NextSlotOpening(Index);
    quavex::toolkit::Guard([&] {
        // The playback channel (a stream or tracker music; one of the two calls applies).
        if (item->Channel != 0 && !audio::StreamFree(item->Channel)) audio::MusicFree(item->Channel);
        // The slot is free again: no name, no channel, nothing selected or cached.
        item->Name.clear();
        item->Opened = false;
        item->Selected = false;
        item->Channel = 0;
        item->ChannelVol = 100;
        item->SyncEnd = 0;
        item->SyncFade = 0;
        item->SyncSelEnd = 0;
        item->Length = 0;
        item->PlayTime = 0;
        item->Playing = plStoped;
        item->PlayingSelection = false;
        item->SampleCache.clear();
        item->SampleCache.shrink_to_fit();
        item->Zoom = 1.0;
        item->Gfx_Pos = 0;
        item->SelectionStart = 0;
        item->SelectionEnd = 0;
        item->SelectionRepeatCount = 0;
        // Nothing is written back: the tags and subsongs are only dropped.
        item->ID3v1Tag.reset();
        item->ID3v2Tag.reset();
        item->ID3v2TagNeedsUnsynchronisation = false;
        item->Subsongs.reset();
        // The device and the eight vertex buffers, in field order.
        item->g_pd3dDevice.reset();
        item->VertexBuffer_Coords.reset();
        item->VertexBuffer_Sample.reset();
        item->VertexBuffer_FFT.reset();
        item->VertexBuffer_Cursor.reset();
        item->VertexBuffer_SelectionBack.reset();
        item->VertexBuffer_Selection.reset();
        item->VertexBuffer_Subsongs.reset();
        item->VertexBuffer_User.reset();
        item->VertexCount_Sample = 0;
        item->VertexCount_Waveform = 0;
        item->VertexCount_Coords = 0;
        item->VertexCount_Subsongs = 0;
        item->VertexCount_User = 0;
        // The transforms and the start-up animation as a fresh slot has them; BASSFlags stays.
        item->WorldMatrix = MatrixIdentity();
        item->SampleRotationMatrix = MatrixIdentity();
        item->SampleAmplitude = 1.0f;
        item->StartupAnim = false;
        item->StartupAnimAngle = 0.0f;
        item->Rendering = false;
        item->User = 0;
        // The waveform's shape the scene kept for the slot.
        if (sampleGeometry_ && Index < sampleGeometry_->items.size()) sampleGeometry_->items[Index] = {};
    });
    if (bStreams.Items > 0) --bStreams.Items;
    // The shared device object goes with the last slot that held a device.
    D3DFree(false);
}

int32_t TQuavex::FindStream(const std::u16string& FileName) const {
    if (FileName.empty() || bStreams.Index.empty()) return -1;
    const auto count = static_cast<int64_t>(bStreams.Index.size());
    for (int64_t i = 0; i < bStreams.Items && i < count; ++i)
        if (bStreams.Index[static_cast<size_t>(i)].Name == FileName) return static_cast<int32_t>(i);
    return -1;
}

void TQuavex::OpenPlaybackChannel(int64_t Index, uint32_t Flags) {
    if (!StreamItem(Index)) return;
    // The host may supply a channel of its own.
    if (!RaiseEvent(this, FOnNeedBASSChannelHandle, this, static_cast<uint32_t>(Index), Flags)) return;
    TBassStreamItem* item = StreamItem(Index);
    if (!item) return;
    // A file stream, else tracker music.
    if (item->Channel == 0 && !item->Name.empty()) {
        const std::u16string name = item->Name;
        uint32_t channel = audio::StreamCreateFile(false, name.c_str(), 0, 0, Flags | audio::AUDIO_UNICODE);
        if (channel == 0)
            channel = audio::MusicLoad(false, name.c_str(), 0, 0,
                                       Flags | audio::AUDIO_UNICODE | audio::AUDIO_MUSIC_STOPBACK |
                                           audio::AUDIO_STREAM_PRESCAN,
                                       0);
        item->Channel = channel;
    }
    // A stream without a channel has length 0 (not the backend's error answers), so
    // that hosts and the drawing code see an empty stream.
    const int64_t length = item->Channel != 0 ? audio::ChannelGetLength(item->Channel, audio::AUDIO_POS_BYTE) : -1;
    if (length < 0) {
        item->Length = 0;
        item->PlayTime = 0;
        return;
    }
    item->Length = length;
    const double seconds = audio::ChannelBytes2Seconds(item->Channel, length);
    item->PlayTime = seconds > 0 ? static_cast<int64_t>(seconds * 1000.0) : 0;
}

void TQuavex::PanelResize() {
    if (dAutoReInit && FActive && bActiveIndex >= 0 && StreamItem(bActiveIndex))
        InitD3D(static_cast<int32_t>(bActiveIndex));
}

}  // namespace quavex
