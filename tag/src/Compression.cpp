// SPDX-License-Identifier: LGPL-2.1-or-later
// zlib compression of frame payloads. Compression and unsynchronisation stack in that order
// (compressed bytes are what unsynchronisation transforms), so both operations work on the
// payload's plain form and leave the frame flagged plain; the writer transforms it again when the
// tag is written unsynchronised.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <zlib.h>

#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

namespace {

// The payload without unsynchronisation: the payload itself, or its decoded copy in scratch.
std::span<const uint8_t> PlainPayload(const TID3v2Frame& frame, std::vector<uint8_t>& scratch) {
    if (!frame.Unsynchronised) return frame.Stream.View();
    TMemoryStream copy(frame.Stream);
    if (!RemoveUnsynchronisationOnStream(copy)) throw std::bad_alloc();
    scratch = copy.TakeBytes();
    return scratch;
}

// Inflates one zlib stream from in. Output beyond limit bytes means failure: no frame can hold
// more, and a few bytes of crafted input must not claim unbounded memory.
bool Inflate(std::span<const uint8_t> in, size_t limit, uint32_t sizeHint, std::vector<uint8_t>& out) {
    if (in.size() > UINT_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    // Start from the size the frame announces, trusted only up to what the input can give:
    // deflate packs at most about 1032 to 1, so a crafted size of a few bytes' frame does not
    // claim (and clear) megabytes before a byte is inflated.
    constexpr size_t kMostRatio = 1032;
    const size_t possible = std::min<size_t>({limit, size_t{1} << 24, in.size() * kMostRatio + 4096});
    size_t capacity = std::clamp<size_t>(sizeHint ? sizeHint : in.size() * 4, 4096, possible);
    out.resize(capacity);
    size_t produced = 0;
    for (;;) {
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(std::min<size_t>(capacity - produced, UINT_MAX));
        const int status = inflate(&z, Z_NO_FLUSH);
        produced = static_cast<size_t>(z.next_out - out.data());
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) return false;
        if (z.avail_out != 0) return false;  // input ended before the stream did
        if (capacity >= limit) return false;  // more output than any frame can hold
        capacity = std::min(limit, capacity * 2);
        out.resize(capacity);
    }
    out.resize(produced);
    return true;
}

// What a frame's payload may inflate to. Text, lists and pictures pack a few times at most, so a
// frame is held to kMostGrowth times its compressed bytes (at least kLeastLimit, which small
// frames of repetitive text need); the waveform frame of a quiet stream packs far better and may
// reach 4 MB, the waveform of hours of audio (a longer one is computed again). Never more than a
// frame can hold.
constexpr size_t kMostGrowth = 16;
constexpr size_t kLeastLimit = size_t{1} << 20;
constexpr size_t kMostWaveform = size_t{4} << 20;

size_t InflationLimit(const TID3v2Frame& frame, size_t compressed) {
    size_t limit = std::max(kLeastLimit, compressed > SIZE_MAX / kMostGrowth ? SIZE_MAX : compressed * kMostGrowth);
    if (frame.ID == TFrameID{'S', 'E', 'S', 'C'}) limit = std::max(limit, kMostWaveform);
    return std::min<size_t>(limit, TAGWELL_MAX_SYNCSAFE);
}

}  // namespace

bool TID3v2Frame::Compress() noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        if (Stream.Size() == 0) return false;
        std::vector<uint8_t> scratch;
        const std::span<const uint8_t> plain = PlainPayload(*this, scratch);
        if (plain.empty() || plain.size() > UINT32_MAX) return false;
        uLongf length = compressBound(static_cast<uLong>(plain.size()));
        std::vector<uint8_t> packed(length);
        if (compress2(packed.data(), &length, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK ||
            length == 0)
            return false;
        packed.resize(length);
        DataLengthIndicatorValue = static_cast<uint32_t>(plain.size());
        Stream.Assign(std::move(packed));
        Compressed = true;
        DataLengthIndicator = true;
        Unsynchronised = false;
        return true;
    });
}

bool TID3v2Frame::DeCompress() noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        if (Stream.Size() < 5) return false;
        std::vector<uint8_t> scratch;
        const std::span<const uint8_t> plain = PlainPayload(*this, scratch);
        // Refused before anything is allocated when the frame announces more than it may hold.
        const size_t limit = InflationLimit(*this, plain.size());
        const uint32_t announced = DataLengthIndicator ? DataLengthIndicatorValue : 0;
        if (announced > limit) return false;
        std::vector<uint8_t> unpacked;
        if (!Inflate(plain, limit, announced, unpacked)) return false;
        Stream.Assign(std::move(unpacked));
        Compressed = false;
        DataLengthIndicator = false;
        Unsynchronised = false;
        return true;
    });
}

}  // namespace tagwell
