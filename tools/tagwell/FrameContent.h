// SPDX-License-Identifier: LGPL-2.1-or-later
// The typed content of frames and the ID3v1 tag as the tool shows them (JSON and text lines).
#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

// A stream that keeps only the size of what is written to it: the picture's size is shown, its
// bytes are not, so they are not copied.
class TSizeOnlyStream final : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override {
        if (count <= 0) return 0;
        position_ += count;
        size_ = std::max(size_, position_);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::Current ? position_ : origin == TSeekOrigin::End ? size_ : 0;
        if (base + offset < 0) return -1;
        return position_ = base + offset;
    }
    int64_t Size() const override { return size_; }

private:
    int64_t position_ = 0, size_ = 0;
};

// Adds the decoded content of the frame (text values, comment, lyrics, URL, picture, counters and
// the fields of every other standard frame) to the frame's JSON object. unreadBytes: how many bytes at the end of the
// frame's payload were left unread (of a picture, image bytes that count in its size).
void AddFrameContent(TID3v2Tag& tag, int32_t index, nlohmann::ordered_json& frame, int64_t unreadBytes = 0);

// The content added by AddFrameContent as the tail of a text line (empty when there is none).
std::string FrameContentLine(const nlohmann::ordered_json& frame);

// The ID3v1 tag as JSON, or null when the file has none. genreByte: the genre number as it is in
// the file (the tag holds a name, and gives "Other" for numbers outside the table: 255, no
// genre, among them), or -1 when it was not read.
nlohmann::ordered_json ID3v1Json(const TID3v1Tag& tag, int genreByte = -1);
void PrintID3v1(const TID3v1Tag& tag, int genreByte, std::ostream& out);

// Text for a terminal: control characters (C0, DEL and C1) written as escapes (\n, \t, \x1b,
// \u009b), so that a tag's text cannot move the cursor, change colours or retitle the window.
std::string ShownText(std::string_view text);

// A file name extension for a picture's MIME type ("jpg" for image/jpeg, "bin" when unknown).
std::string PictureExtension(const std::string& mimeType);

}  // namespace tagwell::cli
