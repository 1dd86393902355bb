// SPDX-License-Identifier: LGPL-2.1-or-later
// The frame list: frames read from a tag's bytes stay there, as their offset, until handed out.
#include <algorithm>

#include "FlagBits.h"
#include "Tagwell.h"

namespace tagwell {

void TFrameList::push_back(value_type frame) {
    offsets_.push_back(kNotRead);
    frames_.push_back(std::move(frame));
}

void TFrameList::clear() {
    offsets_.clear();
    frames_.clear();
    source_.Clear();
    reapplyUnsynchronisation_ = false;
    encodedVersion_ = 0;
}

TFrameList::iterator TFrameList::erase(iterator at) {
    const auto index = static_cast<std::ptrdiff_t>(at.Index());
    offsets_.erase(offsets_.begin() + index);
    frames_.erase(frames_.begin() + index);
    return at;
}

TFrameID TFrameList::IDAt(size_t index) const {
    if (frames_[index]) return frames_[index]->ID;
    TFrameID id{};
    const auto bytes = source_.View();
    if (offsets_[index] != kNotRead && offsets_[index] + id.size() <= bytes.size())
        std::copy_n(bytes.begin() + offsets_[index], id.size(), id.begin());
    return id;
}

bool TFrameList::UnsynchronisedAt(size_t index) const {
    if (frames_[index]) return frames_[index]->Unsynchronised;
    if (offsets_[index] == kNotRead) return false;
    // A version 2.3 frame takes the tag header's flag; a version 2.4 frame has a bit of its own.
    if (version_ == 3) return tagUnsynchronised_;
    const auto bytes = source_.View();
    const size_t flags = offsets_[index] + 8;  // the two flag bytes; missing ones count as zero
    const uint16_t value = static_cast<uint16_t>((flags < bytes.size() ? bytes[flags] << 8 : 0) |
                                                 (flags + 1 < bytes.size() ? bytes[flags + 1] : 0));
    return value & FlagBits(4).Frame.Unsynchronised;
}

const TID3v2Frame& TFrameList::Peek(size_t index, TID3v2Frame& scratch) const {
    if (frames_[index]) return *frames_[index];
    scratch = TID3v2Frame{};
    Decode(index, scratch);
    return scratch;
}

TFrameList::value_type& TFrameList::At(size_t index) const {
    value_type& frame = frames_[index];
    if (!frame && offsets_[index] != kNotRead) {
        auto decoded = std::make_unique<TID3v2Frame>();
        Decode(index, *decoded);
        frame = std::move(decoded);
    }
    return frame;
}

void TFrameList::Decode(size_t index, TID3v2Frame& frame) const {
    if (offsets_[index] == kNotRead || source_.Seek(offsets_[index], TSeekOrigin::Beginning) < 0) return;
    source_.Read(frame.ID.data(), 4);
    TID3v2Tag::ReadFrameData(source_, frame, version_, tagUnsynchronised_, nullptr);
    if (reapplyUnsynchronisation_) {
        ApplyUnsynchronisationOnStream(frame.Stream);
        frame.Stream.Seek(0, TSeekOrigin::Beginning);
    }
    if (encodedVersion_ == 3) frame.EncodeFlags3();
    if (encodedVersion_ == 4) frame.EncodeFlags4();
}

void TFrameList::Start(const TMemoryStream& source, uint8_t version, bool tagUnsynchronised,
                       bool reapplyUnsynchronisation) {
    clear();
    // Most tags hold a few dozen frames at most: room for them without growing step by step.
    offsets_.reserve(16);
    frames_.reserve(16);
    source_ = source;
    version_ = version;
    tagUnsynchronised_ = tagUnsynchronised;
    reapplyUnsynchronisation_ = reapplyUnsynchronisation;
}

void TFrameList::AddRead(uint32_t offset) {
    offsets_.push_back(offset);
    frames_.emplace_back();
}

}  // namespace tagwell
