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
// The recording time to the precision given: TDRC in an ID3v2.4 tag, TYER, TDAT and TIME in an
// ID3v2.3 tag (the frames of the other version go). note tells what an ID3v2.3 tag could not
// hold (empty when it held everything).
bool SetRecordingTimeText(TID3v2Tag& tag, const std::string& value, std::string& error, std::string& note);
bool SetLength(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);
bool SetPlayCounter(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error);

// An ID3v1 field edit: option is --v1-title, --v1-artist, --v1-album, --v1-year, --v1-comment,
// --v1-genre or --v1-track.
// --v1-genre takes a number, a name in any case, or an empty value for no genre (Genre empty).
bool SetID3v1Field(TID3v1Tag& tag, const std::string& option, const std::string& value, std::string& error);

// Loading and saving the ID3v1 tag for an edit: a genre byte outside the table (255, no genre)
// loads as an empty Genre, and an empty Genre is saved as 255, so an edit keeps "no genre" and
// a new tag gets it unless a genre is given. The tag library's result codes.
int32_t LoadID3v1ForEdit(const std::string& file, TID3v1Tag& tag);
int32_t SaveID3v1(TID3v1Tag& tag, const std::string& file);

}  // namespace tagwell::cli
