// SPDX-License-Identifier: LGPL-2.1-or-later
// Writing a tag: the header, the frames in the layout of the tag's version and the padding.
// The tag is assembled in memory and handed to the stream in one write.
#include <algorithm>
#include <cstring>

#include "FlagBits.h"
#include "Tagwell.h"
#include "UnsyncBytes.h"
#include "ErrorBoundary.h"

namespace tagwell {

namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void PutSyncSafe(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    SyncSafe(v, b, 4);
    out.insert(out.end(), b, b + 4);
}

// Whether a version 2.3 frame carries the 4-byte decompressed size after its header. Version 2.3
// has no indicator flag of its own: the field belongs to compression, and writing it for an
// uncompressed frame would put four stray bytes in front of the payload for every reader.
bool HasIndicator3(const TID3v2Frame& f) { return f.Compressed; }

}  // namespace

void TID3v2Frame::EncodeFlags3() { Flags = EncodeFrameFlags(*this, FlagBits(3).Frame, Unsynchronised); }

void TID3v2Frame::EncodeFlags4() { Flags = EncodeFrameFlags(*this, FlagBits(4).Frame, Unsynchronised); }

bool TID3v2Tag::WritesUnsynchronised() const {
    if (Unsynchronised) return true;
    // Version 2.3 has only the header flag: one unsynchronised frame makes the whole tag so.
    if (MajorVersion == 3)
        for (size_t i = 0; i < Frames.size(); ++i)
            if (Frames.UnsynchronisedAt(i) && ValidFrameID(Frames.IDAt(i))) return true;
    return false;
}

void TID3v2Tag::EncodeAllFrameFlags() {
    // Frames not handed out yet get theirs when they are.
    Frames.SetEncodedVersion(MajorVersion);
    for (size_t i = 0; i < Frames.size(); ++i) {
        if (!Frames.frames_[i]) continue;
        if (MajorVersion == 3) Frames.frames_[i]->EncodeFlags3();
        else Frames.frames_[i]->EncodeFlags4();
    }
}

namespace {

// The number of bytes removing unsynchronisation takes out of data.
size_t Removals(std::span<const uint8_t> data) {
    size_t count = 0;
    for (size_t i = 1; i < data.size(); ++i)
        if (data[i - 1] == 0xFF && data[i] == 0x00) ++count;
    return count;
}

std::vector<uint8_t> PlainBytes(const TID3v2Frame& f) {
    const auto stored = f.Stream.View();
    if (!f.Unsynchronised) return {stored.begin(), stored.end()};
    TMemoryStream copy(f.Stream);
    if (!RemoveUnsynchronisationOnStream(copy)) throw std::bad_alloc();
    return copy.TakeBytes();
}

}  // namespace

int64_t TID3v2Tag::WrittenFrameSize(const TID3v2Frame& f) const {
    const auto stored = static_cast<int64_t>(f.Stream.Size());
    if (MajorVersion == 3) {
        // Version 2.3 counts the payload before unsynchronisation, which covers the frame area.
        const int64_t plain = f.Unsynchronised ? stored - static_cast<int64_t>(Removals(f.Stream.View())) : stored;
        return plain + (HasIndicator3(f) ? 4 : 0);
    }
    int64_t payload = stored;
    if (!f.Unsynchronised && WritesUnsynchronised())
        payload += static_cast<int64_t>(UnsynchronisationInsertions(f.Stream.View().data(), f.Stream.View().size()));
    return payload + (f.GroupingIdentity ? 1 : 0) + (f.Encrypted ? 1 : 0) + (f.DataLengthIndicator ? 4 : 0);
}

void TID3v2Tag::AppendFrameArea(std::vector<uint8_t>& target, size_t roomAfter) const {
    if (MajorVersion != 3 && MajorVersion != 4) return;
    const bool unsyncAll = WritesUnsynchronised();
    const bool wholeArea = MajorVersion == 3 && unsyncAll;
    const TFrameFlagBits& bits = FlagBits(MajorVersion).Frame;
    // Frames go straight into the target unless the whole area is transformed afterwards.
    std::vector<uint8_t> staging;
    std::vector<uint8_t>& out = wholeArea ? staging : target;
    TID3v2Frame scratch;
    size_t expected = out.size() + (wholeArea ? 0 : roomAfter);
    for (size_t i = 0; i < Frames.size(); ++i) {
        const TID3v2Frame& f = Frames.Peek(i, scratch);
        if (ValidFrameID(f.ID)) expected += 10 + static_cast<size_t>(WrittenFrameSize(f));
    }
    out.reserve(expected);
    for (size_t i = 0; i < Frames.size(); ++i) {
        const TID3v2Frame& f = Frames.Peek(i, scratch);
        if (!ValidFrameID(f.ID)) continue;
        const auto size = static_cast<uint32_t>(WrittenFrameSize(f));
        out.insert(out.end(), f.ID.begin(), f.ID.end());
        if (MajorVersion == 3) {
            const uint16_t flags = EncodeFrameFlags(f, bits, f.Unsynchronised);
            PutBigEndian32(out, size);
            out.push_back(static_cast<uint8_t>(flags >> 8));
            out.push_back(static_cast<uint8_t>(flags));
            if (HasIndicator3(f)) PutSyncSafe(out, f.DataLengthIndicatorValue);
            if (f.Unsynchronised) {
                const auto plain = PlainBytes(f);
                out.insert(out.end(), plain.begin(), plain.end());
            } else {
                const auto payload = f.Stream.View();
                out.insert(out.end(), payload.begin(), payload.end());
            }
            continue;
        }
        const bool transform = unsyncAll && !f.Unsynchronised;
        const uint16_t flags = EncodeFrameFlags(f, bits, f.Unsynchronised || transform);
        PutSyncSafe(out, size);
        out.push_back(static_cast<uint8_t>(flags >> 8));
        out.push_back(static_cast<uint8_t>(flags));
        if (f.GroupingIdentity) out.push_back(f.GroupIdentifier);
        if (f.Encrypted) out.push_back(f.EncryptionMethod);
        if (f.DataLengthIndicator) PutSyncSafe(out, f.DataLengthIndicatorValue);
        const auto payload = f.Stream.View();
        if (transform)
            AppendUnsynchronised(payload.data(), payload.size(), out);
        else
            out.insert(out.end(), payload.begin(), payload.end());
    }
    if (wholeArea) AppendUnsynchronised(staging.data(), staging.size(), target);
}

std::vector<uint8_t> TID3v2Tag::BuildFrameArea() const {
    std::vector<uint8_t> out;
    AppendFrameArea(out);
    return out;
}

int32_t TID3v2Tag::CalculateTotalFramesSize() const {
    int64_t total = 0;
    TID3v2Frame scratch;
    for (size_t i = 0; i < Frames.size(); ++i) total += Frames.Peek(i, scratch).Stream.Size();
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

uint32_t TID3v2Tag::FullFrameSize(uint32_t FrameIndex) const {
    if (FrameIndex >= Frames.size()) return 0;
    TID3v2Frame scratch;
    return static_cast<uint32_t>(std::min<int64_t>(WrittenFrameSize(Frames.Peek(FrameIndex, scratch)), UINT32_MAX));
}

int32_t TID3v2Tag::CalculateTagSize(int32_t PaddingSize) const noexcept {
    return quavex::toolkit::Guard<int32_t>(INT32_MAX, [&]() -> int32_t {
        int64_t area = 0;
        if (MajorVersion == 3 && WritesUnsynchronised()) {
            // The unsynchronisation of a version 2.3 area runs across frame boundaries: measured
            // on the area as written.
            area = static_cast<int64_t>(BuildFrameArea().size());
        } else if (MajorVersion == 3 || MajorVersion == 4) {
            TID3v2Frame scratch;
            for (size_t i = 0; i < Frames.size(); ++i) {
                const TID3v2Frame& f = Frames.Peek(i, scratch);
                if (ValidFrameID(f.ID)) area += 10 + WrittenFrameSize(f);
            }
        }
        const int64_t total = 10 + area + std::max(PaddingSize, 0);
        return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    });
}

void TID3v2Tag::EncodeFlags() {
    const TTagFlagBits& bits = FlagBits(MajorVersion).Tag;
    Flags = static_cast<uint8_t>((WritesUnsynchronised() ? bits.Unsynchronised : 0) |
                                 (Experimental ? bits.Experimental : 0));
}

void TID3v2Tag::EncodeSize() {
    const int64_t size = CalculateTagSize(static_cast<int32_t>(std::min<uint32_t>(PaddingSize, INT32_MAX))) - 10;
    SyncSafe(static_cast<uint32_t>(std::clamp<int64_t>(size, 0, TAGWELL_MAX_SYNCSAFE)), codedSize_.data(), 4);
}

int32_t TID3v2Tag::WriteAllHeaders(TStream& TagStream) {
    uint8_t header[10] = {'I', 'D', '3', MajorVersion, MinorVersion, Flags};
    std::memcpy(header + 6, codedSize_.data(), 4);
    return TagStream.WriteExact(header, 10) ? TAGWELL_SUCCESS : TAGWELL_ERROR_WRITING_FILE;
}

int32_t TID3v2Tag::WriteAllFrames(TStream& TagStream) {
    EncodeAllFrameFlags();
    const std::vector<uint8_t> area = BuildFrameArea();
    return TagStream.WriteExact(area.data(), static_cast<int64_t>(area.size())) ? TAGWELL_SUCCESS
                                                                                 : TAGWELL_ERROR_WRITING_FILE;
}

int32_t TID3v2Tag::WritePadding(TStream& TagStream, uint32_t PaddingSize) {
    const std::vector<uint8_t> zeros(std::min<uint32_t>(PaddingSize, 1u << 16), 0);
    uint32_t left = PaddingSize;
    while (left > 0) {
        const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(zeros.size()));
        if (!TagStream.WriteExact(zeros.data(), n)) return TAGWELL_ERROR_WRITING_FILE;
        left -= n;
    }
    return TAGWELL_SUCCESS;
}

int32_t TID3v2Tag::SaveToStream(TStream& TagStream, int32_t PaddingSizeToWrite) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        if (MajorVersion < 3 || MajorVersion > 4) return TAGWELL_ERROR_NOT_SUPPORTED_VERSION;
        const auto padding = static_cast<uint32_t>(std::max(PaddingSizeToWrite, 0));
        EncodeAllFrameFlags();
        // The whole tag is assembled in one buffer (header, frames, padding), so that the target
        // sees one write and each payload is copied once on the way.
        std::vector<uint8_t> tag(10);
        AppendFrameArea(tag, padding);
        // The tag size field, and in version 2.4 every frame size field, holds 28 bits; a tag
        // that cannot be described is refused before anything is written.
        const auto bodySize = static_cast<int64_t>(tag.size() - 10) + padding;
        if (bodySize > TAGWELL_MAX_SYNCSAFE) return TAGWELL_ERROR_WRITING_FILE;
        TID3v2Frame scratch;
        for (size_t i = 0; i < Frames.size(); ++i) {
            const TID3v2Frame& f = Frames.Peek(i, scratch);
            if (ValidFrameID(f.ID) && WrittenFrameSize(f) > (MajorVersion == 4 ? TAGWELL_MAX_SYNCSAFE : UINT32_MAX))
                return TAGWELL_ERROR_WRITING_FILE;
        }
        PaddingSize = padding;
        SyncSafe(static_cast<uint32_t>(bodySize), codedSize_.data(), 4);
        EncodeFlags();
        const uint8_t header[10] = {'I', 'D', '3', MajorVersion, MinorVersion, Flags,
                                    codedSize_[0], codedSize_[1], codedSize_[2], codedSize_[3]};
        std::copy(header, header + 10, tag.begin());
        tag.resize(tag.size() + padding, 0);
        auto* memory = dynamic_cast<TMemoryStream*>(&TagStream);
        if (memory && memory->Size() == 0 && memory->Position() == 0) {
            // An empty memory target takes the buffer as it is.
            memory->Assign(std::move(tag));
            memory->Seek(0, TSeekOrigin::End);
            return TAGWELL_SUCCESS;
        }
        return TagStream.WriteExact(tag.data(), static_cast<int64_t>(tag.size())) ? TAGWELL_SUCCESS
                                                                                   : TAGWELL_ERROR_WRITING_FILE;
    });
}

}  // namespace tagwell
