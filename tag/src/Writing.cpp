// Writing a tag: the header, the frames in the layout of the tag's version and the padding.
// The tag is assembled in memory and handed to the stream in one write.
#include <algorithm>
#include <cstring>

#include "Tagwell.h"
#include "UnsyncBytes.h"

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

void TID3v2Frame::EncodeFlags3() {
    uint16_t f = 0;
    if (TagAlterPreservation) f |= 0x8000;
    if (FileAlterPreservation) f |= 0x4000;
    if (ReadOnly) f |= 0x2000;
    if (Compressed) f |= 0x0080;
    if (Encrypted) f |= 0x0040;
    if (GroupingIdentity) f |= 0x0020;
    Flags = f;
}

void TID3v2Frame::EncodeFlags4() {
    uint16_t f = 0;
    if (TagAlterPreservation) f |= 0x4000;
    if (FileAlterPreservation) f |= 0x2000;
    if (ReadOnly) f |= 0x1000;
    if (GroupingIdentity) f |= 0x0040;
    if (Compressed) f |= 0x0008;
    if (Encrypted) f |= 0x0004;
    if (Unsynchronised) f |= 0x0002;
    if (DataLengthIndicator) f |= 0x0001;
    Flags = f;
}

bool TID3v2Tag::WritesUnsynchronised() const {
    if (Unsynchronised) return true;
    // Version 2.3 has only the header flag: one unsynchronised frame makes the whole tag so.
    if (MajorVersion == 3)
        return std::any_of(Frames.begin(), Frames.end(),
                           [](const auto& f) { return f->Unsynchronised && ValidFrameID(f->ID); });
    return false;
}

int64_t TID3v2Tag::WrittenFrameSize(const TID3v2Frame& f) const {
    auto payload = static_cast<int64_t>(f.Stream.Size());
    if (!f.Unsynchronised && WritesUnsynchronised())
        payload += static_cast<int64_t>(UnsynchronisationInsertions(f.Stream.Memory(), f.Stream.Bytes().size()));
    if (MajorVersion == 3) return payload + (HasIndicator3(f) ? 4 : 0);
    return payload + (f.GroupingIdentity ? 1 : 0) + (f.Encrypted ? 1 : 0) + (f.DataLengthIndicator ? 4 : 0);
}

int32_t TID3v2Tag::CalculateTotalFramesSize() const {
    int64_t total = 0;
    for (const auto& f : Frames) total += f->Stream.Size();
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

uint32_t TID3v2Tag::FullFrameSize(uint32_t FrameIndex) const {
    if (FrameIndex >= Frames.size()) return 0;
    return static_cast<uint32_t>(std::min<int64_t>(WrittenFrameSize(*Frames[FrameIndex]), UINT32_MAX));
}

int64_t TID3v2Tag::TagBytes(int64_t PaddingSize) const {
    int64_t total = 10 + std::max<int64_t>(PaddingSize, 0);
    if (MajorVersion != 3 && MajorVersion != 4) return total;
    for (const auto& f : Frames)
        if (ValidFrameID(f->ID)) total += 10 + WrittenFrameSize(*f);
    return total;
}

int32_t TID3v2Tag::CalculateTagSize(int32_t PaddingSize) const {
    return static_cast<int32_t>(std::min<int64_t>(TagBytes(PaddingSize), INT32_MAX));
}

void TID3v2Tag::EncodeFlags() {
    Flags = static_cast<uint8_t>((WritesUnsynchronised() ? 0x80 : 0) | (Experimental ? 0x20 : 0));
}

void TID3v2Tag::EncodeSize() {
    const int64_t size = TagBytes(PaddingSize) - 10;
    SyncSafe(static_cast<uint32_t>(std::clamp<int64_t>(size, 0, TAGWELL_MAX_SYNCSAFE)), codedSize_.data(), 4);
}

int32_t TID3v2Tag::WriteAllHeaders(TStream& TagStream) {
    uint8_t header[10] = {'I', 'D', '3', MajorVersion, MinorVersion, Flags};
    std::memcpy(header + 6, codedSize_.data(), 4);
    return TagStream.WriteExact(header, 10) ? TAGWELL_SUCCESS : TAGWELL_ERROR_WRITING_FILE;
}

int32_t TID3v2Tag::WriteAllFrames(TStream& TagStream) {
    try {
        const bool unsyncAll = WritesUnsynchronised();
        std::vector<uint8_t> out;
        for (auto& frame : Frames) {
            TID3v2Frame& f = *frame;
            if (!ValidFrameID(f.ID)) continue;
            const bool transform = unsyncAll && !f.Unsynchronised;
            const int64_t size = WrittenFrameSize(f);
            out.clear();
            out.insert(out.end(), f.ID.begin(), f.ID.end());
            if (MajorVersion == 3) {
                f.EncodeFlags3();
                PutBigEndian32(out, static_cast<uint32_t>(size));
                out.push_back(static_cast<uint8_t>(f.Flags >> 8));
                out.push_back(static_cast<uint8_t>(f.Flags));
                if (HasIndicator3(f)) PutSyncSafe(out, f.DataLengthIndicatorValue);
            } else {
                f.EncodeFlags4();
                PutSyncSafe(out, static_cast<uint32_t>(size));
                out.push_back(static_cast<uint8_t>(f.Flags >> 8));
                out.push_back(static_cast<uint8_t>(f.Flags | (transform ? 0x0002 : 0)));
                if (f.GroupingIdentity) out.push_back(f.GroupIdentifier);
                if (f.Encrypted) out.push_back(f.EncryptionMethod);
                if (f.DataLengthIndicator) PutSyncSafe(out, f.DataLengthIndicatorValue);
            }
            const auto& payload = f.Stream.Bytes();
            if (transform)
                AppendUnsynchronised(payload.data(), payload.size(), out);
            else
                out.insert(out.end(), payload.begin(), payload.end());
            if (!TagStream.WriteExact(out.data(), static_cast<int64_t>(out.size()))) return TAGWELL_ERROR_WRITING_FILE;
        }
        return TAGWELL_SUCCESS;
    } catch (...) {
        return TAGWELL_ERROR_WRITING_FILE;
    }
}

int32_t TID3v2Tag::WritePadding(TStream& TagStream, uint32_t PaddingSize) {
    try {
        const std::vector<uint8_t> zeros(std::min<uint32_t>(PaddingSize, 1u << 16), 0);
        uint32_t left = PaddingSize;
        while (left > 0) {
            const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(zeros.size()));
            if (!TagStream.WriteExact(zeros.data(), n)) return TAGWELL_ERROR_WRITING_FILE;
            left -= n;
        }
        return TAGWELL_SUCCESS;
    } catch (...) {
        return TAGWELL_ERROR_WRITING_FILE;
    }
}

int32_t TID3v2Tag::SaveToStream(TStream& TagStream, int32_t PaddingSizeToWrite) {
    try {
        if (MajorVersion < 3 || MajorVersion > 4) return TAGWELL_ERROR_NOT_SUPPORTED_VERSION;
        const auto padding = static_cast<uint32_t>(std::max(PaddingSizeToWrite, 0));
        // The tag size field, and in version 2.4 every frame size field, holds 28 bits; a tag
        // that cannot be described is refused before anything is written.
        if (TagBytes(padding) - 10 > TAGWELL_MAX_SYNCSAFE) return TAGWELL_ERROR_WRITING_FILE;
        for (const auto& f : Frames)
            if (ValidFrameID(f->ID) && WrittenFrameSize(*f) > (MajorVersion == 4 ? TAGWELL_MAX_SYNCSAFE : UINT32_MAX))
                return TAGWELL_ERROR_WRITING_FILE;
        PaddingSize = padding;
        EncodeSize();
        EncodeFlags();
        // Assembled in memory first: the target sees one write of the whole tag.
        TMemoryStream tag;
        tag.Bytes().reserve(static_cast<size_t>(TagBytes(padding)));
        int32_t result = WriteAllHeaders(tag);
        if (result == TAGWELL_SUCCESS) result = WriteAllFrames(tag);
        if (result == TAGWELL_SUCCESS) result = WritePadding(tag, PaddingSize);
        if (result != TAGWELL_SUCCESS) return result;
        return TagStream.WriteExact(tag.Memory(), tag.Size()) ? TAGWELL_SUCCESS : TAGWELL_ERROR_WRITING_FILE;
    } catch (...) {
        return TAGWELL_ERROR;
    }
}

}  // namespace tagwell
