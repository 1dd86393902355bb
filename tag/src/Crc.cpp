// SPDX-License-Identifier: LGPL-2.1-or-later
// The CRC-32 of ISO 3309 (zlib's crc32) over byte runs, streams and a tag's frames.
#include <zlib.h>

#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

void CalcCRC32(const uint8_t* P, uint32_t ByteCount, uint32_t& CRCValue) noexcept {
    // zlib's crc32 inverts before and after; this running form does neither.
    if (ByteCount == 0 || P == nullptr) return;
    CRCValue = ~static_cast<uint32_t>(crc32(~CRCValue & 0xFFFFFFFFu, P, ByteCount));
}

bool CalculateStreamCRC32(TMemoryStream& Stream, uint32_t& CRCValue) noexcept {
    CRCValue = 0xFFFFFFFF;
    const auto bytes = Stream.View();
    size_t done = 0;
    while (done < bytes.size()) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 30));
        CalcCRC32(bytes.data() + done, n, CRCValue);
        done += n;
    }
    CRCValue = ~CRCValue;
    return !bytes.empty();
}

uint32_t TID3v2Tag::CalculateTagCRC32() noexcept {
    const bool wasUnsynchronised = Unsynchronised;
    if (wasUnsynchronised) RemoveUnsynchronisationOnAllFrames();
    const uint32_t crc = quavex::toolkit::Guard(0u, [&] {
        TMemoryStream frames;
        uint32_t value = 0;
        if (WriteAllFrames(frames) != TAGWELL_SUCCESS || !CalculateStreamCRC32(frames, value)) return 0u;
        return value;
    });
    // The frames go back to the form they had, whatever the outcome.
    if (wasUnsynchronised) ApplyUnsynchronisationOnAllFrames();
    return crc;
}

}  // namespace tagwell
