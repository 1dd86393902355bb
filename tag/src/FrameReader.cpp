// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a tag one frame at a time, with the parsing of the whole-tag reader (Reading.cpp).
#include "FrameReader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ErrorBoundary.h"
#include "Results.h"

namespace tagwell {

// Walks the frames of a tag file with one reused frame, which the constructor puts into the tag's
// list. Open reads the header, chooses the stream to parse (the file itself or a decoded copy of
// the body) and notes where the frames start. Next then reads the frame at next_ and moves next_
// past its payload. A payload cut short by the limit can be completed with ReadRestOfPayload until
// another frame is read or counted.
TID3v2FrameReader::TID3v2FrameReader() { tag_.Frames.push_back(std::make_unique<TID3v2Frame>()); }

void TID3v2FrameReader::ResetFrame() {
    // A fresh frame that keeps the payload's memory.
    TID3v2Frame& frame = Frame();
    // The stream is moved out first, as assigning a fresh frame would replace it.
    TMemoryStream memory = std::move(frame.Stream);
    memory.SetSize(0);
    frame = TID3v2Frame{};
    frame.Stream = std::move(memory);
}

int32_t TID3v2FrameReader::Open(const std::u16string& FileName) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGWELL_ERROR, [&]() -> int32_t {
        ClearSystemError();
        // Without a source, Next returns false and CountFrames returns 0, so an Open that fails
        // part way leaves nothing to read.
        source_ = nullptr;
        rest_ = 0;
        // Clearing the tag empties its frame list, so the reused frame is taken out before and put
        // back after.
        std::unique_ptr<TID3v2Frame> frame = std::move(tag_.Frames.front());
        tag_.Clear();
        tag_.Frames.push_back(std::move(frame));
        ResetFrame();
        if (!file_.Open(FileSystemName(FileName), TFileMode::Read))
            return Failed(TAGWELL_ERROR_OPENING_FILE, file_.LastError());
        const int32_t result = tag_.ReadHeader(file_);
        if (result == TAGWELL_SUCCESS || result == TAGWELL_ERROR_NOT_SUPPORTED_VERSION) tag_.FileName = FileName;
        if (result != TAGWELL_SUCCESS) return result;
        TStream* source = &file_;
        if (tag_.MajorVersion == 3 && tag_.Unsynchronised) {
            // As the whole-tag reader does: the body is decoded as a whole and parsed.
            body_.Clear();
            if (body_.CopyFrom(file_, tag_.Size) < 0) return TAGWELL_ERROR;
            if (!RemoveUnsynchronisationOnStream(body_)) return TAGWELL_ERROR;
            body_.Seek(0, TSeekOrigin::Beginning);
            source = &body_;
        }
        if (tag_.ExtendedHeader) tag_.ReadExtendedHeader(*source);
        framesStart_ = next_ = source->Position();
        ended_ = false;
        if (framesStart_ < 0) return TAGWELL_ERROR;
        // Set only once the start of the frames is known, as the other methods take a source as
        // the sign of a finished Open.
        source_ = source;
        tag_.Loaded = true;
        return TAGWELL_SUCCESS;
    });
}

bool TID3v2FrameReader::ReadFrame(bool withPayload, int64_t payloadLimit) {
    // Moving on gives up the unread rest of the previous payload.
    rest_ = 0;
    // The list ends at the first place that holds no frame, as in the whole-tag reader.
    if (ended_ || source_->Seek(next_, TSeekOrigin::Beginning) != next_) return false;
    const bool read = ReadFrameAtPosition(withPayload, payloadLimit);
    ended_ = !read;
    return read;
}

bool TID3v2FrameReader::ReadFrameAtPosition(bool withPayload, int64_t payloadLimit) {
    TFrameID id{};
    if (!TID3v2Tag::ReadFrameID(*source_, id)) return false;
    ResetFrame();
    TID3v2Frame& frame = Frame();
    frame.ID = id;
    int64_t payload = 0;
    tag_.LoadFrameData(*source_, frame, &payload);
    const int64_t start = source_->Position();
    const int64_t remaining = source_->Remaining();
    if (start < 0 || remaining < 0) return false;
    // Reading the payload goes to the end of the data at most.
    const int64_t length = std::min(payload, remaining);
    // Only a payload stored in the file as it is can be cut at the limit; compressed,
    // unsynchronised or body_ payloads are read in full.
    const bool plain = !frame.Compressed && !frame.Unsynchronised && source_ == &file_;
    // With a limit of 1000 and a payload of 5000, take is 1000, rest_ becomes 4000 and next_ is
    // start + 5000. A negative limit counts as zero.
    const int64_t take = !withPayload ? 0 : plain ? std::min(length, std::max<int64_t>(payloadLimit, 0)) : length;
    if (take > 0) frame.Stream.CopyFrom(*source_, take);
    frame.Stream.Seek(0, TSeekOrigin::Beginning);
    if (take < length) {
        next_ = start + length;
        if (withPayload) restAt_ = start + take, rest_ = length - take;
        return true;
    }
    next_ = source_->Position();
    // Payloads of a version 2.3 tag read unsynchronised are kept in that form, flagged so.
    if (withPayload && source_ == &body_) {
        ApplyUnsynchronisationOnStream(frame.Stream);
        frame.Stream.Seek(0, TSeekOrigin::Beginning);
    }
    return next_ >= 0;
}

bool TID3v2FrameReader::ReadRestOfPayload() noexcept {
    if (rest_ <= 0) return true;
    return quavex::toolkit::Guard(false, [&] {
        TMemoryStream& payload = Frame().Stream;
        // Cleared before the read, so the rest is appended at most once.
        const int64_t rest = std::exchange(rest_, 0);
        if (source_->Seek(restAt_, TSeekOrigin::Beginning) != restAt_) return false;
        payload.Seek(0, TSeekOrigin::End);
        const bool read = payload.CopyFrom(*source_, rest) == rest;
        payload.Seek(0, TSeekOrigin::Beginning);
        return read;
    });
}

int32_t TID3v2FrameReader::CountFrames() noexcept {
    return quavex::toolkit::Guard<int32_t>(0, [&]() -> int32_t {
        if (!source_) return 0;
        // Counting starts at the first frame wherever Next had got to, and afterwards rewinds, so
        // the following Next returns the first frame again.
        next_ = framesStart_;
        ended_ = false;
        int32_t count = 0;
        while (ReadFrame(false, 0)) ++count;
        next_ = framesStart_;
        ended_ = false;
        ResetFrame();
        return count;
    });
}

bool TID3v2FrameReader::Next(int64_t PayloadLimit) noexcept {
    return quavex::toolkit::Guard(false, [&] { return source_ && ReadFrame(true, PayloadLimit); });
}

}  // namespace tagwell
