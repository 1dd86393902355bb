// SPDX-License-Identifier: LGPL-2.1-or-later
// Tagmoor: the ID3v1 tag (forms 1.0 and 1.1), the fixed 128-byte record at the end of an audio
// file, and the table of the 148 ID3v1 genre names. Text fields are 8-bit strings kept byte for
// byte as they are in the file. No operation lets an exception reach its caller: outcomes are
// result codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "FixedFields.h"
#include "Streams.h"
#include "TagwellVersion.h"

namespace tagwell {

// The toolkit's streams that this library's interface takes, named here as well.
using quavex::toolkit::TFileStream;
using quavex::toolkit::TMemoryStream;
using quavex::toolkit::TStream;

inline constexpr int32_t ID3V1TAGSIZE = 128;
inline constexpr std::string_view ID3V1TAGID = "TAG";

// Result codes of the ID3v1 module. The general error is 65535, not -1: no tag where one was
// expected, or an unexpected failure.
inline constexpr int32_t TAGMOOR_SUCCESS = 0;
inline constexpr int32_t TAGMOOR_ERROR = 65535;
inline constexpr int32_t TAGMOOR_ERROR_OPENING_FILE = 3;
inline constexpr int32_t TAGMOOR_ERROR_READING_FILE = 4;
inline constexpr int32_t TAGMOOR_ERROR_WRITING_FILE = 5;

// The 128-byte record as it lies in the file.
using TID3v1TagData = std::array<uint8_t, ID3V1TAGSIZE>;

class TID3v1Tag {
public:
    TID3v1Tag() { Clear(); }
    virtual ~TID3v1Tag() = default;
    TID3v1Tag(const TID3v1Tag&) = default;
    TID3v1Tag& operator=(const TID3v1Tag&) = default;

    std::u16string FileName;  // the file last loaded from or saved to successfully
    bool Loaded = false;      // the last load found a tag
    bool Revision1 = false;   // the loaded tag is in the 1.1 form (comment byte 28 is zero)
    std::string Title;        // up to 30 bytes
    std::string Artist;       // up to 30 bytes
    std::string Album;        // up to 30 bytes
    std::string Year;         // up to 4 bytes
    std::string Comment;      // up to 30 bytes; up to 28 when a track number is to be stored
    uint8_t Track = 0;        // 0 = none
    std::string Genre;        // a name of the genre table

    void Clear();
    // Reads the tag in the last 128 bytes of the file.
    int32_t LoadFromFile(const std::u16string& FileName) noexcept;
    // Reads the 128-byte record at the stream's position.
    int32_t LoadFromStream(TStream& TagStream) noexcept;
    // Writes the tag over the file's tag, or appends it when the file has none (creating the file
    // when it does not exist).
    int32_t SaveToFile(const std::u16string& FileName) noexcept;
    // Writes the record at the stream's position when a tag starts there, else at the end.
    int32_t SaveToStream(TStream& TagStream) noexcept;
};

// Removes the ID3v1 tag from the end of a file by writing the rest of it into a temporary file
// beside it and renaming that over the file in one step. Returns TAGMOOR_SUCCESS, TAGMOOR_ERROR (no such
// file or no tag), TAGMOOR_ERROR_OPENING_FILE, TAGMOOR_ERROR_WRITING_FILE, or the operating
// system's error code (errno) when the copy could not be put in place of the file; on every
// failure the file is unchanged.
int32_t ID3v1RemoveTag(const std::u16string& FileName) noexcept;

// The 148 genre names, indexed by the genre number of the record.
inline constexpr size_t ID3_GENRE_COUNT = 148;
extern const std::array<std::string_view, ID3_GENRE_COUNT> ID3Genres;

// The name of a genre number; "Other" for 148 to 255.
std::string ID3GenreDataToString(uint8_t GenreIndex);
// The number of a genre name (exact, case-sensitive; "Psychadelic" is taken as "Psychedelic");
// 12 ("Other") for any name not in the table.
uint8_t ID3GenreStringToData(std::string_view Genre);

}  // namespace tagwell
