// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cache/StoredCache.h"

#include <zlib.h>

#include <array>
#include <climits>

namespace quavex {

namespace {

enum class TInflated { Within, Beyond, NotZlib };

// Inflates In without keeping the output, up to Limit bytes.
TInflated MeasureInflated(std::span<const uint8_t> In, size_t Limit) {
    if (In.size() > UINT_MAX) return TInflated::NotZlib;  // the tag library does not inflate it either
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return TInflated::NotZlib;
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = const_cast<Bytef*>(In.data());
    z.avail_in = static_cast<uInt>(In.size());
    std::array<Bytef, 16384> scratch;
    size_t produced = 0;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        produced += scratch.size() - z.avail_out;
        if (produced > Limit) return TInflated::Beyond;
        if (status == Z_STREAM_END) return TInflated::Within;
        // Not a zlib stream, or one that ends early: the payload is then read as it stands.
        if (status != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) return TInflated::NotZlib;
    }
}

}  // namespace

bool StoredCacheFits(tagwell::TID3v2Frame& Frame, size_t Limit) {
    if (Frame.DataLengthIndicator && Frame.DataLengthIndicatorValue > Limit) return false;
    if (Frame.Unsynchronised && !Frame.RemoveUnsynchronisation()) return false;
    switch (MeasureInflated(Frame.Stream.View(), Limit)) {
    case TInflated::Within: return true;
    case TInflated::Beyond: return false;
    case TInflated::NotZlib: break;
    }
    return Frame.Stream.View().size() <= Limit;
}

}  // namespace quavex
