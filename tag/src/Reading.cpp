// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a tag: the header, the optional extended header and the frames up to the first
// position that holds no valid frame identifier. Payloads are kept as they stand.
#include <algorithm>
#include <cstring>
#include <span>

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
// frame identifier, which may lie a few bytes into the audio (two groups of four bytes). A list
// that runs on further is read again in a larger piece.
constexpr int64_t kAreaSlack = 16;
// Padding beyond this, and beyond the frames' own size, is not kept in memory with the frames.
constexpr int64_t kLargePadding = 1 << 20;

// The first read of a file: the header, and the whole of a small tag, in one call.
constexpr int64_t kFirstPiece = 4096;

// The size a tag whose first bytes are given declares, header included (0 without a header of
// version 2.3 or 2.4).
int64_t DeclaredTagSize(std::span<const uint8_t> header) {
    // Without a tag of a version read here, the parse stops at the header.
    if (header.size() < 10 || header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] < 3 ||
        header[3] > 4)
        return 0;
    uint32_t size = 0;
    UnSyncSafe(header.data() + 6, 4, size);
    return int64_t{size} + 10;
}

// Up to count bytes of stream from offset start into piece, a buffer of their own, leaving the
// stream's position anywhere; false on a read error. have: bytes of the same place read before,
// which are copied instead of read again. A file is read with one positioned read straight into
// the piece's uninitialised memory: no zero fill, and no trip through the file stream's read
// buffer, whose fill would copy bytes past the piece as well.
bool ReadPiece(TStream& stream, int64_t start, int64_t count, TMemoryStream& piece, std::span<const uint8_t> have) {
    TMemoryStream read;
    if (auto* file = dynamic_cast<TFileStream*>(&stream)) {
        const int64_t n = std::min(count, std::max<int64_t>(0, file->Size() - start));
        const int64_t kept = std::min(static_cast<int64_t>(have.size()), n);
        uint8_t* bytes = read.AssignUninitialised(static_cast<size_t>(n));
        if (kept > 0) std::memcpy(bytes, have.data(), static_cast<size_t>(kept));
        const int64_t got = n > kept ? file->ReadAt(bytes + kept, n - kept, start + kept) : 0;
        if (got < 0) return false;
        read.SetSize(kept + got);
    } else {
        if (stream.Seek(start, TSeekOrigin::Beginning) != start) return false;
        if (read.CopyFrom(stream, count) < 0) return false;
        read.Seek(0, TSeekOrigin::Beginning);
    }
    piece = std::move(read);
    return true;
}

// The size the tag at offset start of stream declares, as DeclaredTagSize; -1 on a read error.
int64_t DeclaredTagSizeAt(TStream& stream, int64_t start) {
    uint8_t header[10]{};
    if (stream.Seek(start, TSeekOrigin::Beginning) != start) return -1;
    const int64_t got = stream.Read(header, sizeof header);
    return got < 0 ? -1 : DeclaredTagSize(std::span<const uint8_t>(header, static_cast<size_t>(got)));
}

}  // namespace

int32_t TID3v2Tag::LoadFromFile(const std::u16string& FileName) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        ClearSystemError();
        Clear();
        TFileStream file;
        if (!file.Open(FileSystemName(FileName), TFileMode::Read))
            return Failed(TAGWELL_ERROR_OPENING_FILE, file.LastError());
        const int32_t result = LoadFromStream(file);
        if (result == TAGWELL_SUCCESS || result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) this->FileName = FileName;
        return result == TAGWELL_SUCCESS ? result : Failed(result, file.LastError());
    });
}

int32_t TID3v2Tag::LoadFromStream(TStream& TagStream) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        if (auto* memory = dynamic_cast<TMemoryStream*>(&TagStream)) return LoadFromMemory(*memory);
        // Another stream (a file) is read in one piece and parsed from memory, where the frames
        // stay in that one buffer: the tag as declared and a little beyond. A frame list that
        // runs on to the end of the piece (its size field is wrong) is read again in a piece
        // twice as large; one that ends long before the piece's end (megabytes of padding) in a
        // piece of its own size, so that the padding is not held with the frames.
        const int64_t start = TagStream.Position();
        if (start < 0) return TAGWELL_ERROR;
        TMemoryStream whole;  // what was read of the stream from start
        bool atEnd = false;   // whole reaches the end of the stream
        int64_t declared = 0;
        if (dynamic_cast<TFileStream*>(&TagStream)) {
            // The header, and a small tag whole, in one read.
            if (!ReadPiece(TagStream, start, kFirstPiece, whole, {})) return TAGWELL_ERROR;
            atEnd = whole.Size() < kFirstPiece;
            declared = DeclaredTagSize(whole.View());
        } else {
            declared = DeclaredTagSizeAt(TagStream, start);
            if (declared < 0) return TAGWELL_ERROR;
        }
        int64_t want = declared + kAreaSlack;
        for (bool exact = false;;) {
            if (want > whole.Size() && !atEnd) {
                // More than was read: the bytes read already are copied, not read again.
                TMemoryStream more;
                if (!ReadPiece(TagStream, start, want, more, whole.View())) return TAGWELL_ERROR;
                atEnd = more.Size() < want;
                whole = std::move(more);
            }
            TMemoryStream piece;
            if (want < whole.Size() && whole.Size() > kFirstPiece) {
                // A buffer of its own, so that what lies beyond (padding) is not held with the frames.
                if (!ReadPiece(TagStream, start, want, piece, whole.View())) return TAGWELL_ERROR;
            } else {
                piece.Share(whole, 0, static_cast<size_t>(want));
            }
            const int32_t result = LoadFromMemory(piece);
            const int64_t end = piece.Position();
            TagStream.Seek(start + end, TSeekOrigin::Beginning);
            if (result != TAGWELL_SUCCESS || exact) return result;
            if (end >= piece.Size() && piece.Size() == want) {
                want *= 2;
            } else if (piece.Size() - end > std::max(kLargePadding, end)) {
                want = end;
                exact = true;
            } else {
                return result;
            }
        }
    });
}

int32_t TID3v2Tag::LoadFromMemory(TMemoryStream& TagStream) {
    Loaded = false;
    Clear();
    if (const int32_t result = ReadHeader(TagStream); result != TAGWELL_SUCCESS) return result;
    // The frames are parsed from source and stay there: each is recorded by the offset of its
    // identifier and decoded when the list hands it out.
    TMemoryStream source(TagStream);
    const bool body = MajorVersion == 3 && Unsynchronised;
    if (body) {
        // In version 2.3 unsynchronisation covers the whole tag body, frame headers included,
        // and frame sizes count the bytes before it. The body is decoded as a whole and parsed;
        // each payload is then kept in unsynchronised form, flagged so, as for every
        // unsynchronised frame.
        TMemoryStream decoded;
        if (decoded.CopyFrom(TagStream, Size) < 0) return TAGWELL_ERROR;
        if (!RemoveUnsynchronisationOnStream(decoded)) return TAGWELL_ERROR;
        source = std::move(decoded);
        source.Seek(0, TSeekOrigin::Beginning);
    }
    if (ExtendedHeader) ReadExtendedHeader(source);
    Frames.Start(source, MajorVersion, Unsynchronised, body);
    TID3v2Frame scratch;
    TFrameID id{};
    while (ReadFrameID(source, id)) {
        const int64_t at = source.Position() - 4;
        scratch = TID3v2Frame{};
        int64_t payload = 0;
        ReadFrameData(source, scratch, MajorVersion, Unsynchronised, &payload);
        const int64_t left = source.Remaining();
        if (at < 0 || at >= int64_t{TFrameList::kNotRead} || left < 0) break;
        source.Seek(std::min(payload, left), TSeekOrigin::Current);
        Frames.AddRead(static_cast<uint32_t>(at));
    }
    if (!body) TagStream.Seek(source.Position(), TSeekOrigin::Beginning);
    Loaded = true;
    return TAGWELL_SUCCESS;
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

void TID3v2Tag::ReadFrameData(TStream& TagStream, TID3v2Frame& frame, uint8_t Version, bool TagUnsynchronised,
                              int64_t* PayloadLength) {
    const auto takePayload = [&](int64_t length) {
        if (PayloadLength) *PayloadLength = std::max<int64_t>(length, 0);
        else if (length > 0) frame.Stream.CopyFrom(TagStream, length);
    };
    uint8_t header[6]{};
    if (TagStream.Read(header, 6) < 0) return;
    frame.Flags = static_cast<uint16_t>((header[4] << 8) | header[5]);
    uint8_t indicator[4]{};
    if (Version == 3) {
        frame.Size = BigEndian32(header);
        frame.DecodeFlags3();
        frame.Unsynchronised = TagUnsynchronised;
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
