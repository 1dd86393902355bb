// zlib compression of frame payloads. Compression and unsynchronisation stack in that order
// (compressed bytes are what unsynchronisation transforms), so both operations work on the
// payload's plain form and leave the frame flagged plain; the writer transforms it again when the
// tag is written unsynchronised.
#include <algorithm>
#include <climits>
#include <zlib.h>

#include "Tagwell.h"

namespace tagwell {

namespace {

// The payload without unsynchronisation.
std::vector<uint8_t> PlainPayload(TID3v2Frame& frame) {
    if (!frame.Unsynchronised) return frame.Stream.Bytes();
    TMemoryStream copy(frame.Stream.Bytes());
    if (!RemoveUnsynchronisationOnStream(copy)) throw std::bad_alloc();
    return std::move(copy.Bytes());
}

// Inflates one zlib stream from in. Output beyond limit bytes means failure: no frame can hold
// more, and a few bytes of crafted input must not claim unbounded memory.
bool Inflate(const std::vector<uint8_t>& in, size_t limit, uint32_t sizeHint, std::vector<uint8_t>& out) {
    if (in.size() > UINT_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    // Start from the size the frame announces, trusted only up to a modest amount.
    size_t capacity = std::clamp<size_t>(sizeHint ? sizeHint : in.size() * 4, 4096, std::min<size_t>(limit, 1 << 24));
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

}  // namespace

bool TID3v2Frame::Compress() {
    try {
        if (Stream.Size() == 0) return false;
        const std::vector<uint8_t> plain = PlainPayload(*this);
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
    } catch (...) {
        return false;
    }
}

bool TID3v2Frame::DeCompress() {
    try {
        if (Stream.Size() < 5) return false;
        const std::vector<uint8_t> plain = PlainPayload(*this);
        std::vector<uint8_t> unpacked;
        if (!Inflate(plain, TAGWELL_MAX_SYNCSAFE, DataLengthIndicator ? DataLengthIndicatorValue : 0, unpacked))
            return false;
        Stream.Assign(std::move(unpacked));
        Compressed = false;
        DataLengthIndicator = false;
        Unsynchronised = false;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tagwell
