// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading a tag one frame at a time, for looking at every frame once (listing a tag): memory
// holds one frame, whatever the number of frames, and that frame's memory is kept from frame to
// frame and from file to file, so that reading many files costs no fresh memory per file.
#pragma once

#include <cstdint>
#include <string>

#include "Streams.h"
#include "Tagwell.h"

namespace tagwell {

class TID3v2FrameReader {
public:
    TID3v2FrameReader();
    TID3v2FrameReader(const TID3v2FrameReader&) = delete;
    TID3v2FrameReader& operator=(const TID3v2FrameReader&) = delete;

    // Opens the file and reads its tag header (and extended header) as TID3v2Tag::LoadFromFile
    // does, with the same result codes; the header fields are then in Tag(). The file stays
    // open until the next Open or the reader's end.
    int32_t Open(const std::u16string& FileName) noexcept;
    // The number of frames of the tag opened last, counted from the frame headers without
    // reading any payload. Next then starts over from the first frame.
    int32_t CountFrames() noexcept;
    // Reads the next frame into Frame(), exactly as TID3v2Tag::LoadFromFile reads it into its
    // frame list; false after the last frame or without an open tag. Of a payload in plain form
    // (neither compressed nor unsynchronised) that is longer than PayloadLimit, only the first
    // PayloadLimit bytes are read: a caller that shows a large payload's head (a picture's type
    // and description) does not read the rest, and reads it with ReadRestOfPayload if needed.
    bool Next(int64_t PayloadLimit = INT64_MAX) noexcept;
    // The number of bytes of the current frame's payload that Next left unread.
    int64_t UnreadPayload() const { return rest_; }
    // Appends the unread rest of the current frame's payload to it.
    bool ReadRestOfPayload() noexcept;

    // The tag's header fields. Its frame list always holds exactly one frame, Frame(), so that
    // the tag's frame accessors work on the current frame with index 0.
    TID3v2Tag& Tag() { return tag_; }
    TID3v2Frame& Frame() { return *tag_.Frames.front(); }
    // The open file, for reading what else it holds (its ID3v1 tag) between frames: Next
    // continues where the last frame ended, wherever the file was read in between.
    TFileStream& File() { return file_; }

private:
    bool ReadFrame(bool withPayload, int64_t payloadLimit);
    bool ReadFrameAtPosition(bool withPayload, int64_t payloadLimit);
    void ResetFrame();

    TID3v2Tag tag_;
    TFileStream file_;
    TMemoryStream body_;  // a version 2.3 tag body without its unsynchronisation
    TStream* source_ = nullptr;
    int64_t framesStart_ = 0;
    int64_t next_ = 0;  // where the next frame starts in the source
    bool ended_ = false;
    int64_t restAt_ = 0, rest_ = 0;  // the unread rest of the current payload
};

}  // namespace tagwell
