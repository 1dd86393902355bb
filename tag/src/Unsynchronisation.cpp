// SPDX-License-Identifier: LGPL-2.1-or-later
// The unsynchronisation scheme: a 00 byte after every FF that is followed by 00 or by a byte
// with its three top bits set, so that no false MPEG sync appears inside a tag.
#include "Tagwell.h"
#include "UnsyncBytes.h"
#include "ErrorBoundary.h"

#include <algorithm>

namespace tagwell {

namespace {
constexpr int32_t kRemoveBlock = 61440;
constexpr int32_t kApplyBlock = 30720;

// Runs transform over up to bytesToRead bytes of source in blocks; transform(in, n, out, previousFF)
// returns the number of output bytes and carries whether the last input byte was FF.
template <typename Transform>
bool RunScheme(TStream& source, TStream& dest, int32_t bytesToRead, int32_t block, Transform transform) {
    std::vector<uint8_t> in(static_cast<size_t>(block));
    std::vector<uint8_t> out(static_cast<size_t>(block) * 2);
    bool previousFF = false;
    int64_t left = std::max(bytesToRead, 0);
    while (left > 0) {
        const int64_t got = source.Read(in.data(), std::min<int64_t>(left, block));
        if (got <= 0) break;
        const size_t produced = transform(in.data(), static_cast<size_t>(got), out.data(), previousFF);
        if (!dest.WriteExact(out.data(), static_cast<int64_t>(produced))) return false;
        left -= got;
    }
    return true;
}

size_t RemoveBlock(const uint8_t* in, size_t n, uint8_t* out, bool& previousFF) {
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = in[i];
        if (!(previousFF && b == 0x00)) out[k++] = b;
        previousFF = b == 0xFF;
    }
    return k;
}

size_t ApplyBlock(const uint8_t* in, size_t n, uint8_t* out, bool& previousFF) {
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = in[i];
        if (previousFF && (b == 0x00 || (b & 0xE0) == 0xE0)) out[k++] = 0x00;
        out[k++] = b;
        previousFF = b == 0xFF;
    }
    return k;
}

template <typename Scheme>
bool OnStream(TMemoryStream& stream, Scheme scheme) {
    TMemoryStream result;
    stream.Seek(0, TSeekOrigin::Beginning);
    if (!scheme(stream, result, static_cast<int32_t>(std::min<int64_t>(stream.Size(), INT32_MAX)))) return false;
    stream.Assign(result.TakeBytes());
    stream.Seek(0, TSeekOrigin::End);
    return true;
}
}  // namespace

size_t UnsynchronisationInsertions(const uint8_t* data, size_t size) {
    size_t count = 0;
    for (size_t i = 1; i < size; ++i)
        if (data[i - 1] == 0xFF && (data[i] == 0x00 || (data[i] & 0xE0) == 0xE0)) ++count;
    return count;
}

void AppendUnsynchronised(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    out.reserve(out.size() + size + UnsynchronisationInsertions(data, size));
    bool previousFF = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (previousFF && (b == 0x00 || (b & 0xE0) == 0xE0)) out.push_back(0x00);
        out.push_back(b);
        previousFF = b == 0xFF;
    }
}

bool RemoveUnsynchronisationScheme(TStream& Source, TStream& Dest, int32_t BytesToRead) noexcept {
    return quavex::toolkit::Guard(false, [&] { return RunScheme(Source, Dest, BytesToRead, kRemoveBlock, RemoveBlock); });
}

bool ApplyUnsynchronisationScheme(TStream& Source, TStream& Dest, int32_t BytesToRead) noexcept {
    return quavex::toolkit::Guard(false, [&] { return RunScheme(Source, Dest, BytesToRead, kApplyBlock, ApplyBlock); });
}

bool RemoveUnsynchronisationOnStream(TMemoryStream& Stream) noexcept {
    return quavex::toolkit::Guard(false, [&] { return OnStream(Stream, RemoveUnsynchronisationScheme); });
}

bool ApplyUnsynchronisationOnStream(TMemoryStream& Stream) noexcept {
    return quavex::toolkit::Guard(false, [&] { return OnStream(Stream, ApplyUnsynchronisationScheme); });
}

bool TID3v2Frame::RemoveUnsynchronisation() noexcept {
    const bool ok = RemoveUnsynchronisationOnStream(Stream);
    if (ok) Unsynchronised = false;
    return ok;
}

bool TID3v2Frame::ApplyUnsynchronisation() noexcept {
    const bool ok = ApplyUnsynchronisationOnStream(Stream);
    if (ok) Unsynchronised = true;
    return ok;
}

bool TID3v2Tag::RemoveUnsynchronisationOnAllFrames() noexcept {
    // Every frame flagged unsynchronised is brought to plain form. In version 2.3 the flags
    // follow the header's after loading; a frame unsynchronised on its own is included too,
    // so that no payload stays transformed once the tag reads as plain. This holds on purpose
    // even when the version 2.3 header's flag is clear (a tag edited frame by frame in memory).
    if (MajorVersion != 3 && MajorVersion != 4) return true;
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames.UnsynchronisedAt(i) && !Frames[i]->RemoveUnsynchronisation()) return false;
    Unsynchronised = false;
    return true;
}

bool TID3v2Tag::ApplyUnsynchronisationOnAllFrames() noexcept {
    if (MajorVersion != 3 && MajorVersion != 4) return true;
    for (size_t i = 0; i < Frames.size(); ++i)
        if (!Frames.UnsynchronisedAt(i) && !Frames[i]->ApplyUnsynchronisation()) return false;
    Unsynchronised = true;
    return true;
}

bool TID3v2Tag::RemoveUnsynchronisationOnExtendedHeaderData() {
    return RemoveUnsynchronisationOnStream(ExtendedHeader3.Data);
}

}  // namespace tagwell
