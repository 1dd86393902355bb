// SPDX-License-Identifier: LGPL-2.1-or-later
// The options of tagwell set for frame content (comments, lyrics, URLs, pictures, times and
// counters) and for the ID3v1 tag.
#pragma once

#include <string>

#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

// Qualifiers that apply to the content options after them on the command line.
struct ContentQualifiers {
    std::string language = "eng";
    std::u16string description;
    int32_t pictureType = 3;
    std::string mimeType;  // empty: told from the picture's bytes or file name
};

// Sets a qualifier (--language, --description, --picture-type, --mime); false with error when
// the value is not acceptable.
bool Qualify(ContentQualifiers& q, const std::string& option, const std::string& value, std::string& error);

// The content edits. A comment or lyrics frame with the same language and description, a URL
// frame with the same description, or a picture with the same type and description is
// overwritten; otherwise a frame is added.
bool SetComment(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);
bool SetLyrics(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);
bool SetUrl(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);
bool SetPicture(TID3v2Tag& tag, const std::string& file, const ContentQualifiers& q, std::string& error);
bool SetRecordingTimeText(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);
bool SetLength(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);
bool SetPlayCounter(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);

// An ID3v1 field edit: option is --v1-title, --v1-artist, --v1-album, --v1-year, --v1-comment,
// --v1-genre or --v1-track.
bool SetID3v1Field(TID3v1Tag& tag, const std::string& option, const std::string& value, std::string& error);

}  // namespace tagwell::cli
