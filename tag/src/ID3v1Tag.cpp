// SPDX-License-Identifier: LGPL-2.1-or-later
// Loading and saving the 128-byte ID3v1 record.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileSystem.h"
#include "Tagmoor.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"
#include "Results.h"

namespace tagwell {

using namespace quavex::toolkit;

namespace {

// Converts between the members of a tag object and the fixed fields of its record. The file
// methods open the file, place it 128 bytes before the end and keep the system error; the stream
// methods do the conversion from wherever the stream stands. Loading and saving share these
// offsets, so a change here affects both.
constexpr size_t kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97, kGenre = 127;
// The fields follow each other without gaps: 3 + 30 = 33, 33 + 30 = 63, 63 + 30 = 93, 93 + 4 = 97,
// and 97 + 30 = 127 for the genre, the last byte.
constexpr int kFieldLength = 30, kYearLength = 4;

bool StartsWithTagId(const TID3v1TagData& data) {
    return std::memcmp(data.data(), ID3V1TAGID.data(), ID3V1TAGID.size()) == 0;
}

std::string Field(const TID3v1TagData& data, size_t offset, int length) {
    return PAnsiCharToAnsiString(reinterpret_cast<const char*>(data.data() + offset), length);
}

void PutField(TID3v1TagData& data, size_t offset, const std::string& value, int length) {
    AnsiStringToPAnsiChar(value, reinterpret_cast<char*>(data.data() + offset), length);
}

}  // namespace

void TID3v1Tag::Clear() {
    FileName.clear();
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    Comment.clear();
    Genre.clear();
    Loaded = false;
    Revision1 = false;
    Track = 0;
}

int32_t TID3v1Tag::LoadFromFile(const std::u16string& Name) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGMOOR_ERROR, [&]() -> int32_t {
        ClearSystemError();
        Clear();
        TFileStream file;
        if (!file.Open(FileSystemName(Name), TFileMode::Read))
            return Failed(TAGMOOR_ERROR_OPENING_FILE, file.LastError());
        const int64_t size = file.Size();
        if (size < 0) return Failed(TAGMOOR_ERROR_READING_FILE, file.LastError());
        // A file shorter than a record cannot hold one, and the seek would go before its start.
        if (size < ID3V1TAGSIZE || file.Seek(size - ID3V1TAGSIZE, TSeekOrigin::Beginning) < 0)
            return Failed(TAGMOOR_ERROR, file.LastError());
        const int32_t result = LoadFromStream(file);
        // Clear has emptied the name, so it is set only for a tag that was really loaded.
        if (result == TAGMOOR_SUCCESS) FileName = Name;
        return result == TAGMOOR_SUCCESS ? result : Failed(result, file.LastError());
    });
}

int32_t TID3v1Tag::LoadFromStream(TStream& TagStream) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGMOOR_ERROR, [&]() -> int32_t {
        // Stays false unless the whole record is read and recognised. A short read also clears the
        // members, while a missing identifier leaves them as they were.
        Loaded = false;
        TID3v1TagData data{};
        if (!TagStream.ReadExact(data.data(), ID3V1TAGSIZE)) {
            Clear();
            return TAGMOOR_ERROR_READING_FILE;
        }
        if (!StartsWithTagId(data)) return TAGMOOR_ERROR;
        Title = Field(data, kTitle, kFieldLength);
        Artist = Field(data, kArtist, kFieldLength);
        Album = Field(data, kAlbum, kFieldLength);
        Year = Field(data, kYear, kYearLength);
        Comment = Field(data, kComment, kFieldLength);
        Genre = ID3GenreDataToString(data[kGenre]);
        // The 1.1 form keeps a zero in comment byte 28 and the track number in byte 29.
        Revision1 = data[kComment + 28] == 0;
        // With byte 28 zero and byte 29 holding 7, the track is 7. When both are zero, Revision1
        // is still true and the track is 0.
        Track = Revision1 ? data[kComment + 29] : 0;
        Loaded = true;
        return TAGMOOR_SUCCESS;
    }, [&] { Clear(); });
}

int32_t TID3v1Tag::SaveToFile(const std::u16string& Name) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGMOOR_ERROR, [&]() -> int32_t {
        ClearSystemError();
        const std::string path = FileSystemName(Name);
        TFileStream file;
        bool created = false;
        if (!file.Open(path, TFileMode::ReadWrite)) {
            // Only a missing file is created; any other failure to open, such as denied access, is
            // returned.
            if (file.LastError() != ENOENT || !file.Open(path, TFileMode::CreateNew))
                return Failed(TAGMOOR_ERROR_OPENING_FILE, file.LastError());
            created = true;
        }
        const int64_t size = file.Size();
        // In a file of 5000 bytes this is position 4872, where a record would begin. A shorter
        // file is read from its start, and SaveToStream then appends.
        if (size < 0 || file.Seek(std::max<int64_t>(0, size - ID3V1TAGSIZE), TSeekOrigin::Beginning) < 0)
            return Failed(TAGMOOR_ERROR, file.LastError());
        int32_t result = SaveToStream(file);
        // Write errors can surface only when the data is flushed, so success waits for this.
        if (result == TAGMOOR_SUCCESS && !file.Sync()) result = TAGMOOR_ERROR_WRITING_FILE;
        if (result != TAGMOOR_SUCCESS) {
            // Recorded before the cleanup below, which could change the last error.
            Failed(result, file.LastError());
            // A failed append (a full disk) would leave "TAG" and a few bytes at the end, which
            // later saves keep as audio: cut the file back to its old length.
            if (created) {
                file.Close();
                RemoveFileName(path);
                return result;
            }
            // Overwriting a record does not change the file's length, so this removes only
            // appended bytes.
            file.Truncate(size);
        }
        // A failed close counts only if all went well so far; otherwise the first error is kept.
        if (!file.Close() && result == TAGMOOR_SUCCESS) result = Failed(TAGMOOR_ERROR_WRITING_FILE, file.LastError());
        if (result == TAGMOOR_SUCCESS) FileName = Name;
        return result;
    });
}

int32_t TID3v1Tag::SaveToStream(TStream& TagStream) noexcept {
    return quavex::toolkit::Guard<int32_t>(TAGMOOR_ERROR, [&]() -> int32_t {
        const int64_t start = TagStream.Position();
        TID3v1TagData existing{};
        // This read moves the position, so start is needed to get back for overwriting.
        const int64_t got = TagStream.Read(existing.data(), ID3V1TAGSIZE);
        if (start < 0 || got < 0) return TAGMOOR_ERROR_READING_FILE;
        // Overwrite a whole existing record; anything else (no tag, or fewer than 128 bytes that
        // happen to start with "TAG") is kept and the record is appended.
        const bool overwrite = got == ID3V1TAGSIZE && StartsWithTagId(existing);
        if (TagStream.Seek(overwrite ? start : 0, overwrite ? TSeekOrigin::Beginning : TSeekOrigin::End) < 0)
            return TAGMOOR_ERROR_WRITING_FILE;

        // The record begins as zeros, so bytes that no field writes stay zero. The test of comment
        // byte 28 below relies on this.
        TID3v1TagData data{};
        PutField(data, 0, std::string(ID3V1TAGID), 3);
        PutField(data, kTitle, Title, kFieldLength);
        PutField(data, kArtist, Artist, kFieldLength);
        PutField(data, kAlbum, Album, kFieldLength);
        PutField(data, kYear, Year, kYearLength);
        PutField(data, kComment, Comment, kFieldLength);
        data[kGenre] = ID3GenreStringToData(Genre);
        // A comment of 29 or 30 bytes leaves no room for the track number.
        if (data[kComment + 28] == 0) data[kComment + 29] = Track;
        if (!TagStream.WriteExact(data.data(), ID3V1TAGSIZE)) return TAGMOOR_ERROR_WRITING_FILE;
        return TAGMOOR_SUCCESS;
    });
}

}  // namespace tagwell
