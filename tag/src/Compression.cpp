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

// The payload without unsynchronisation: the payload itself, or its decoded copy in scratch.
const std::vector<uint8_t>& PlainPayload(TID3v2Frame& frame, std::vector<uint8_t>& scratch) {
    if (!frame.Unsynchronised) return frame.Stream.Bytes();
    TMemoryStream copy(frame.Stream.Bytes());
    if (!RemoveUnsynchronisationOnStream(copy)) throw std::bad_alloc();
    scratch = std::move(copy.Bytes());
    return scratch;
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

// One deflate state per thread, reset for each payload: the same bytes as compress2 at the same
// level (the whole input and output in one call), without allocating and clearing zlib's 260 KB
// of tables for every frame.
class TDeflater {
public:
    TDeflater() { ready_ = deflateInit(&z_, Z_BEST_COMPRESSION) == Z_OK; }
    ~TDeflater() {
        if (ready_) deflateEnd(&z_);
    }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // plain holds at most UINT32_MAX bytes.
    bool Pack(const std::vector<uint8_t>& plain, std::vector<uint8_t>& packed) {
        if (!ready_ || deflateReset(&z_) != Z_OK) return false;
        packed.resize(compressBound(static_cast<uLong>(plain.size())));
        z_.next_in = const_cast<Bytef*>(plain.data());
        z_.avail_in = static_cast<uInt>(plain.size());
        z_.next_out = packed.data();
        z_.avail_out = static_cast<uInt>(packed.size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        packed.resize(z_.total_out);
        return true;
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

}  // namespace

bool TID3v2Frame::Compress() {
    try {
        if (Stream.Size() == 0) return false;
        std::vector<uint8_t> scratch;
        const std::vector<uint8_t>& plain = PlainPayload(*this, scratch);
        if (plain.empty() || plain.size() > UINT32_MAX) return false;
        thread_local TDeflater deflater;
        std::vector<uint8_t> packed;
        if (!deflater.Pack(plain, packed) || packed.empty()) return false;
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
        std::vector<uint8_t> scratch;
        const std::vector<uint8_t>& plain = PlainPayload(*this, scratch);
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
