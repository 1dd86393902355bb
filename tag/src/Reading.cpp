// Reading a tag: the header, the optional extended header and the frames up to the first
// position that holds no valid frame identifier. Payloads are kept as they stand.
#include <algorithm>
#include <optional>

#include "FlagBits.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"
#include "Results.h"

namespace tagwell {

namespace {
// Reads up to count bytes into dest; bytes missing at the end of the stream leave dest as it was.
// False only on an I/O error.
bool ReadField(TStream& s, void* dest, int64_t count) { return s.Read(dest, count) >= 0; }

uint32_t BigEndian32(const uint8_t* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
}  // namespace

bool ID3v2ValidTag(TStream& TagStream) {
    TID3v2ID marker{};
    if (TagStream.Read(marker.data(), 3) != 3) return false;
    return marker == ID3v2ID;
}

bool ValidFrameID(const TFrameID& FrameID) {
    for (const char c : FrameID)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

void UnSyncSafe(const uint8_t* Source, int SourceSize, uint32_t& Dest) {
    Dest = 0;
    for (int i = 0; i < SourceSize; ++i) Dest = (Dest << 7) | (Source[i] & 0x7F);
}

void SyncSafe(uint32_t Source, uint8_t* Dest, int DestSize) {
    for (int i = DestSize - 1; i >= 0; --i) {
        Dest[i] = static_cast<uint8_t>(Source & 0x7F);
        Source >>= 7;
    }
}

void TID3v2Frame::DecodeFlags3() { DecodeFrameFlags(*this, FlagBits(3).Frame); }

void TID3v2Frame::DecodeFlags4() { DecodeFrameFlags(*this, FlagBits(4).Frame); }

void TID3v2ExtendedHeader3::DecodeExtendedHeaderSize() { UnSyncSafe(CodedSize.data(), 4, Size); }

void TID3v2ExtendedHeader3::DecodeExtendedHeaderFlags() { CRCPresent = Flags & FlagBits(3).Extended.CRCPresent; }

void TID3v2ExtendedHeader4::DecodeExtendedHeaderSize() { UnSyncSafe(CodedSize.data(), 4, Size); }

void TID3v2ExtendedHeader4::DecodeExtendedHeaderFlags() {
    const TExtendedFlagBits& bits = FlagBits(4).Extended;
    TagIsAnUpdate = Flags & bits.TagIsAnUpdate;
    CRCPresent = Flags & bits.CRCPresent;
    TagRestrictions = Flags & bits.TagRestrictions;
}

void TID3v2ExtendedHeader4::CalculateExtendedFlagsDataSize() {
    ExtendedFlagsDataSize = (TagIsAnUpdate ? 1 : 0) + (CRCPresent ? 6 : 0) + (TagRestrictions ? 2 : 0);
}

void TID3v2ExtendedHeader4::DecodeExtendedHeaderFlagData() {
    // The CRC and the restrictions stay in ExtendedFlagsData as read; nothing reads them decoded.
}

void TID3v2Tag::DecodeFlags() {
    const TTagFlagBits& bits = FlagBits(MajorVersion).Tag;
    Unsynchronised = Flags & bits.Unsynchronised;
    ExtendedHeader = Flags & bits.ExtendedHeader;
    Experimental = Flags & bits.Experimental;
    FooterPresent = Flags & bits.FooterPresent;
}

void TID3v2Tag::DecodeSize() { UnSyncSafe(codedSize_.data(), 4, Size); }

namespace {

// Bytes read beyond the tag's end with it: the frame list ends at the first position without a
// frame identifier, which may lie a few bytes into the audio.
constexpr int64_t kAreaSlack = 4096;
// Larger tags are read frame by frame: the piece, padding included, would stay in memory as
// long as any of its frames does.
constexpr int64_t kLargestArea = 64 << 20;

// The first bytes of file up to the tag's end and a little beyond, read in one piece; nothing when
// the file starts with no tag, when the tag is very large or on a read error.
std::optional<TMemoryStream> ReadTagArea(TFileStream& file) {
    uint8_t header[10];
    if (file.ReadAt(header, sizeof header, 0) != static_cast<int64_t>(sizeof header)) return {};
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return {};
    uint32_t size = 0;
    UnSyncSafe(header + 6, 4, size);
    if (int64_t{size} > kLargestArea) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(file.Size(), int64_t{size} + 10 + kAreaSlack)));
    const int64_t got = file.ReadAt(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    if (got < 0) return {};
    bytes.resize(static_cast<size_t>(got));
    return TMemoryStream(std::move(bytes));
}

}  // namespace

int32_t TID3v2Tag::LoadFromFile(const std::u16string& FileName) noexcept {
    return quavex::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        ClearSystemError();
        Clear();
        TFileStream file;
        if (!file.Open(FileSystemName(FileName), TFileMode::Read))
            return Failed(TAGWELL_ERROR_OPENING_FILE, file.LastError());
        // The tag is read in one piece and parsed from memory, where the payloads share that one
        // buffer: no allocation and no copy per frame. Only a frame list that runs on to the end
        // of the piece read, and so perhaps beyond, is read again from the file itself.
        int32_t result = TAGWELL_ERROR;
        std::optional<TMemoryStream> area = ReadTagArea(file);
        if (area) result = LoadFromStream(*area);
        if (!area || (area->Position() >= area->Size() && area->Size() < file.Size())) result = LoadFromStream(file);
        if (result == TAGWELL_SUCCESS || result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) this->FileName = FileName;
        return result == TAGWELL_SUCCESS ? result : Failed(result, file.LastError());
    });
}

int32_t TID3v2Tag::LoadFromStream(TStream& TagStream) noexcept {
    return quavex::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        Loaded = false;
        Clear();
        if (const int32_t result = ReadHeader(TagStream); result != TAGWELL_SUCCESS) return result;
        if (MajorVersion == 3 && Unsynchronised) {
            // In version 2.3 unsynchronisation covers the whole tag body, frame headers included,
            // and frame sizes count the bytes before it. The body is decoded as a whole and parsed;
            // each payload is then kept in unsynchronised form, flagged so, as for every
            // unsynchronised frame.
            TMemoryStream body;
            if (body.CopyFrom(TagStream, Size) < 0) return TAGWELL_ERROR;
            if (!RemoveUnsynchronisationOnStream(body)) return TAGWELL_ERROR;
            body.Seek(0, TSeekOrigin::Beginning);
            if (ExtendedHeader) ReadExtendedHeader(body);
            while (LoadFrame(body)) {
            }
            for (auto& frame : Frames) {
                ApplyUnsynchronisationOnStream(frame->Stream);
                frame->Stream.Seek(0, TSeekOrigin::Beginning);
            }
        } else {
            if (ExtendedHeader) ReadExtendedHeader(TagStream);
            while (LoadFrame(TagStream)) {
            }
        }
        Loaded = true;
        return TAGWELL_SUCCESS;
    });
}

int32_t TID3v2Tag::ReadHeader(TStream& TagStream) {
    if (!ID3v2ValidTag(TagStream)) return TAGWELL_ERROR;
    if (!ReadField(TagStream, &MajorVersion, 1) || !ReadField(TagStream, &MinorVersion, 1)) return TAGWELL_ERROR;
    if (MajorVersion < 3 || MajorVersion > 4) return TAGWELL_ERROR_NOT_SUPPORTED_VERSION;
    if (!ReadField(TagStream, &Flags, 1)) return TAGWELL_ERROR;
    DecodeFlags();
    if (!ReadField(TagStream, codedSize_.data(), 4)) return TAGWELL_ERROR;
    DecodeSize();
    return TAGWELL_SUCCESS;
}

bool TID3v2Tag::ReadExtendedHeader(TStream& TagStream) {
    TFrameID probe{};
    const int64_t got = TagStream.Read(probe.data(), 4);
    if (got < 0) return false;
    if (got == 4 && ValidFrameID(probe)) {
        ExtendedHeader = false;
        TagStream.Seek(-4, TSeekOrigin::Current);
        return true;
    }
    if (TagStream.Seek(-got, TSeekOrigin::Current) < 0) return false;
    if (MajorVersion == 3) {
        auto& h = ExtendedHeader3;
        if (!TagStream.ReadExact(h.CodedSize.data(), 4)) return false;
        h.DecodeExtendedHeaderSize();
        uint8_t flags[2]{};
        if (!TagStream.ReadExact(flags, 2)) return false;
        h.Flags = static_cast<uint16_t>((flags[0] << 8) | flags[1]);
        h.DecodeExtendedHeaderFlags();
        // Read from the decoded body when the tag is unsynchronised.
        if (h.Size > 2) h.Data.CopyFrom(TagStream, h.Size - 2);
    } else {
        auto& h = ExtendedHeader4;
        if (!TagStream.ReadExact(h.CodedSize.data(), 4)) return false;
        h.DecodeExtendedHeaderSize();
        if (!TagStream.ReadExact(&h.FlagBytes, 1) || !TagStream.ReadExact(&h.Flags, 1)) return false;
        h.DecodeExtendedHeaderFlags();
        h.CalculateExtendedFlagsDataSize();
        h.ExtendedFlagsData.assign(h.ExtendedFlagsDataSize, 0);
        if (!TagStream.ReadExact(h.ExtendedFlagsData.data(), h.ExtendedFlagsDataSize)) return false;
        h.DecodeExtendedHeaderFlagData();
    }
    return true;
}

bool TID3v2Tag::ReadFrameID(TStream& TagStream, TFrameID& FrameID) {
    FrameID = {};
    if (TagStream.Read(FrameID.data(), 4) == 4 && ValidFrameID(FrameID)) return true;
    // One group of four bytes that is no identifier is skipped; a second one ends the list.
    FrameID = {};
    return TagStream.Read(FrameID.data(), 4) == 4 && ValidFrameID(FrameID);
}

bool TID3v2Tag::LoadFrame(TStream& TagStream) {
    TFrameID id{};
    if (!ReadFrameID(TagStream, id)) return false;
    const int32_t index = AddFrame(id);
    if (index < 0) return false;
    LoadFrameData(TagStream, *Frames[static_cast<size_t>(index)]);
    return true;
}

void TID3v2Tag::LoadFrameData(TStream& TagStream, TID3v2Frame& frame, int64_t* PayloadLength) const {
    const auto takePayload = [&](int64_t length) {
        if (PayloadLength) *PayloadLength = std::max<int64_t>(length, 0);
        else if (length > 0) frame.Stream.CopyFrom(TagStream, length);
    };
    uint8_t header[6]{};
    if (TagStream.Read(header, 6) < 0) return;
    frame.Flags = static_cast<uint16_t>((header[4] << 8) | header[5]);
    uint8_t indicator[4]{};
    if (MajorVersion == 3) {
        frame.Size = BigEndian32(header);
        frame.DecodeFlags3();
        frame.Unsynchronised = Unsynchronised;
        uint32_t payload = frame.Size;
        if (frame.Compressed) {
            if (TagStream.Read(indicator, 4) < 0) return;
            UnSyncSafe(indicator, 4, frame.DataLengthIndicatorValue);
            frame.DataLengthIndicator = true;
            payload = payload >= 4 ? payload - 4 : 0;
        }
        takePayload(payload);
    } else {
        UnSyncSafe(header, 4, frame.Size);
        int64_t payload = frame.Size;
        frame.DecodeFlags4();
        if (frame.GroupingIdentity) {
            if (TagStream.Read(&frame.GroupIdentifier, 1) < 0) return;
            --payload;
        }
        if (frame.Encrypted) {
            if (TagStream.Read(&frame.EncryptionMethod, 1) < 0) return;
            --payload;
        }
        if (frame.DataLengthIndicator) {
            if (TagStream.Read(indicator, 4) < 0) return;
            UnSyncSafe(indicator, 4, frame.DataLengthIndicatorValue);
            payload -= 4;
        }
        takePayload(payload);
    }
    frame.Stream.Seek(0, TSeekOrigin::Beginning);
}

}  // namespace tagwell
