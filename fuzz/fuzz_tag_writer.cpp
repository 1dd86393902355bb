// SPDX-License-Identifier: LGPL-2.1-or-later
// Loads arbitrary bytes as a tag, writes it to memory and loads the result again: every frame
// (identifier, the flags the tag's version writes, the fields they announce, the payload) must
// survive. Then transforms every frame (unsynchronisation, compression) and checks that a second
// round trip and decompression give the same payloads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Tagwell.h"

namespace {

using namespace tagwell;

// The payload without unsynchronisation.
std::vector<uint8_t> Plain(const TID3v2Frame& frame) {
    TMemoryStream copy(frame.Stream.Bytes());
    if (frame.Unsynchronised) RemoveUnsynchronisationOnStream(copy);
    return copy.Bytes();
}

void Fail(const char* what, size_t index) {
    std::fprintf(stderr, "round trip changed frame %zu: %s\n", index, what);
    std::abort();
}

// Writes tag to memory and loads it into again; aborts when the frames differ.
void RoundTrip(TID3v2Tag& tag, TID3v2Tag& again) {
    TMemoryStream written;
    if (tag.SaveToStream(written, 16) != TAGWELL_SUCCESS) return;
    written.Seek(0, TSeekOrigin::Beginning);
    if (again.LoadFromStream(written) != TAGWELL_SUCCESS) Fail("the written tag does not load", 0);
    if (again.FrameCount() != tag.FrameCount()) Fail("frame count", 0);
    const bool v4 = tag.MajorVersion == 4;
    for (size_t i = 0; i < tag.Frames.size(); ++i) {
        const TID3v2Frame& a = *tag.Frames[i];
        const TID3v2Frame& b = *again.Frames[i];
        if (a.ID != b.ID) Fail("identifier", i);
        if (a.TagAlterPreservation != b.TagAlterPreservation || a.FileAlterPreservation != b.FileAlterPreservation ||
            a.ReadOnly != b.ReadOnly || a.Compressed != b.Compressed || a.Encrypted != b.Encrypted ||
            a.GroupingIdentity != b.GroupingIdentity)
            Fail("flags", i);
        if (v4 && a.DataLengthIndicator != b.DataLengthIndicator) Fail("data length flag", i);
        if ((v4 ? a.DataLengthIndicator : a.Compressed) && a.DataLengthIndicatorValue != b.DataLengthIndicatorValue)
            Fail("data length", i);
        if (v4 && a.GroupingIdentity && a.GroupIdentifier != b.GroupIdentifier) Fail("group", i);
        if (v4 && a.Encrypted && a.EncryptionMethod != b.EncryptionMethod) Fail("encryption method", i);
        if (Plain(a) != Plain(b)) Fail("payload", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TID3v2Tag tag;
    if (tag.LoadFromStream(stream) != TAGWELL_SUCCESS) return 0;
    TID3v2Tag again;
    RoundTrip(tag, again);

    tag.ApplyUnsynchronisationOnAllFrames();
    tag.RemoveUnsynchronisationOnAllFrames();
    std::vector<std::vector<uint8_t>> before;  // the payloads this run compressed, else empty
    for (const auto& frame : tag.Frames) {
        const std::vector<uint8_t> plain = Plain(*frame);
        const bool packed = !frame->Compressed && frame->Compress();
        before.push_back(packed ? plain : std::vector<uint8_t>());
    }
    tag.CalculateTagCRC32();
    TID3v2Tag compressed;
    RoundTrip(tag, compressed);
    for (size_t i = 0; i < tag.Frames.size(); ++i) {
        TID3v2Frame& frame = *tag.Frames[i];
        const bool unpacked = frame.Compressed && frame.DeCompress();
        if (!before[i].empty() && (!unpacked || frame.Stream.Bytes() != before[i])) Fail("compression", i);
    }
    tag.CalculateTagCRC32();
    return 0;
}
