// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform cache frame: a small header (marker, data version, header size, channel count)
// followed by the cache bytes, stored compressed. Older layouts without the channel count, or
// without any header, are still read.
#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

namespace {
// Callers must have checked that four bytes are readable at b; nothing is bounded here.
uint32_t LittleEndian32(const uint8_t* b) {
    // Widening before the shift matters: a top byte of 0x80 or more, promoted to int, would not
    // fit when shifted by 24.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
}  // namespace

// Reading changes the frame: its stream stays plain and decompressed afterwards. With a missing or
// empty frame, Version and Channels keep the caller's values.
TID3v2SampleCache TID3v2Tag::GetSampleCache(int32_t FrameIndex, bool ForceDecompression, uint8_t& Version,
                                            int32_t& Channels) noexcept {
    TID3v2Frame* frame = FrameAt(FrameIndex);
    if (!frame || frame->Stream.Size() == 0) return {};
    const auto rewind = [&] { frame->Stream.Seek(0, TSeekOrigin::Beginning); };
    return quavex::toolkit::Guard<TID3v2SampleCache>({}, [&]() -> TID3v2SampleCache {
        // These defaults stand for data without the marker, where the whole payload is returned as
        // cache.
        Version = 1;
        Channels = 2;
        if (frame->Unsynchronised) frame->RemoveUnsynchronisation();
        if (frame->Compressed || ForceDecompression) frame->DeCompress();
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const auto p = frame->Stream.View();
        size_t start = 0;
        if (p.size() >= 4 && LittleEndian32(p.data()) == TAGWELL_SESC_ID) {
            start = 4;
            if (p.size() >= 5) Version = p[4];
            // A marker with a cut-off header gives an empty cache, though Version may already be
            // set from byte 4.
            if (p.size() < 9) return {};
            const uint32_t headerSize = LittleEndian32(p.data() + 5);
            start = 9;
            // Otherwise the cache starts at byte 9 and Channels stays 2.
            if (Version == TAGWELL_SESC_VERSION2 && headerSize >= 4) {
                if (p.size() < 13) return {};
                Channels = static_cast<int32_t>(LittleEndian32(p.data() + 9));
                // Header bytes after the channel count belong to later versions; skip them.
                const uint64_t cacheStart = 13 + (uint64_t{headerSize} - 4);
                // A header size of 4 starts the cache at 13, a size of 8 at 17; the 64-bit sum
                // cannot wrap for huge sizes.
                if (cacheStart > p.size()) return {};
                start = static_cast<size_t>(cacheStart);
            }
        }
        return TID3v2SampleCache(p.begin() + static_cast<std::ptrdiff_t>(start), p.end());
    }, rewind);
}

bool TID3v2Tag::SetSampleCache(int32_t FrameIndex, const TID3v2SampleCache& SESC, int32_t Channels) noexcept {
    TID3v2Frame* frame = FrameAt(FrameIndex);
    if (!frame) return false;
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        const auto channels = static_cast<uint32_t>(Channels);
        // The size 4 covers just the channel count, so GetSampleCache finds the cache at byte 13.
        std::vector<uint8_t> payload{0x55, 0x55, 0x55, 0x55, TAGWELL_SESC_VERSION2, 4, 0, 0, 0,
                                     uint8_t(channels), uint8_t(channels >> 8), uint8_t(channels >> 16),
                                     uint8_t(channels >> 24)};
        payload.insert(payload.end(), SESC.begin(), SESC.end());
        ReplacePayload(*frame, std::move(payload));
        // The new payload is plain, so both flags are cleared before Compress runs.
        frame->Compressed = false;
        frame->DataLengthIndicator = false;
        frame->Compress();
        return true;
    });
}

}  // namespace tagwell
