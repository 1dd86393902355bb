// SPDX-License-Identifier: LGPL-2.1-or-later
// The tag and frame model: the frame list and the small module helpers.
#include "Tagwell.h"
#include "ErrorBoundary.h"

#include <algorithm>

namespace tagwell {

// Keeps a tag's defaults and its frame list, addressed by zero-based index. Searches compare IDs
// through IDAt, which can take them from the tag's bytes without decoding the frames, and report
// -1 when nothing matches. Deleting a frame shifts the indexes of those after it. The free
// functions swap byte order and convert between text and four-byte frame IDs.
TID3v2Tag::TID3v2Tag() { Clear(); }

// Also sets the state of a new tag: version 2.3 with the default padding to write.
void TID3v2Tag::Clear() {
    DeleteAllFrames();
    FileName.clear();
    Loaded = false;
    MajorVersion = 3;
    MinorVersion = 0;
    Flags = 0;
    Unsynchronised = ExtendedHeader = Experimental = FooterPresent = false;
    Size = 0;
    codedSize_ = {};
    PaddingSize = 0;
    PaddingToWrite = TAGWELL_DEFAULT_PADDING_SIZE;
    ExtendedHeader3 = TID3v2ExtendedHeader3{};
    ExtendedHeader4 = TID3v2ExtendedHeader4{};
}

void TID3v2Tag::DeleteAllFrames() { Frames.clear(); }

// Returns the index of the new frame, which is the last one, or -1 on failure.
int32_t TID3v2Tag::AddFrame(const TFrameID& FrameID) noexcept {
    return quavex::toolkit::Guard<int32_t>(-1, [&]() -> int32_t {
        auto frame = std::make_unique<TID3v2Frame>();
        frame->ID = FrameID;
        Frames.push_back(std::move(frame));
        return FrameCount() - 1;
    });
}

int32_t TID3v2Tag::AddFrame(std::string_view FrameID) noexcept { return AddFrame(ToFrameID(FrameID)); }

bool TID3v2Tag::DeleteFrame(int32_t FrameIndex) {
    if (FrameIndex < 0 || FrameIndex >= FrameCount()) return false;
    Frames.erase(Frames.begin() + FrameIndex);
    return true;
}

int32_t TID3v2Tag::FrameExists(const TFrameID& FrameID) const {
    for (int32_t i = 0; i < FrameCount(); ++i)
        if (Frames.IDAt(static_cast<size_t>(i)) == FrameID) return i;
    return -1;
}

// Compares as text, so an ID padded with zeros matches its shorter name; the other overload
// compares all four bytes.
int32_t TID3v2Tag::FrameExists(std::string_view FrameID) const {
    for (int32_t i = 0; i < FrameCount(); ++i)
        if (FrameIDToString(Frames.IDAt(static_cast<size_t>(i))) == FrameID) return i;
    return -1;
}

int32_t TID3v2Tag::FrameTypeCount(const TFrameID& FrameID) const {
    int32_t count = 0;
    for (size_t i = 0; i < Frames.size(); ++i) count += Frames.IDAt(i) == FrameID;
    return count;
}

// The tag keeps ownership of the frame; an index out of range gives null.
TID3v2Frame* TID3v2Tag::FrameAt(int32_t FrameIndex) const {
    if (FrameIndex < 0 || FrameIndex >= FrameCount()) return nullptr;
    return Frames[static_cast<size_t>(FrameIndex)].get();
}

uint32_t ReverseBytes(uint32_t Value) {
    // 0x11223344 becomes 0x44332211; the masks keep the two middle bytes apart from the rest.
    return (Value >> 24) | ((Value >> 8) & 0xFF00) | ((Value << 8) & 0xFF0000) | (Value << 24);
}

// The shift is done in int, so the cast must drop the upper bits: 0x1234 gives 0x123412, then
// 0x3412.
uint16_t Swap16(uint16_t Value) { return static_cast<uint16_t>((Value >> 8) | (Value << 8)); }

TFrameID ToFrameID(std::string_view FrameID) {
    TFrameID id{};
    AnsiStringToPAnsiChar(FrameID, id.data(), 4);
    return id;
}

std::string FrameIDToString(const TFrameID& FrameID) {
    // An ID without a zero byte gives all four characters.
    const auto end = std::find(FrameID.begin(), FrameID.end(), '\0');
    return std::string(FrameID.begin(), end);
}

}  // namespace tagwell
