// SPDX-License-Identifier: LGPL-2.1-or-later
#include "SetContent.h"

#include <cctype>
#include <cerrno>
#include <regex>
#include <cstring>

#include "TextPayload.h"

namespace tagwell::cli {

using namespace quavex::toolkit;

namespace {

// Turns the text of command-line options into edits of an ID3v2 or ID3v1 tag held in memory.
// Qualify fills a ContentQualifiers first, and the comment, lyrics, URL and picture edits then use
// it both to find the frame to overwrite and to fill it. The edits check their text and report a
// refusal by returning false with a message in error. Nothing here writes an ID3v2 tag to its
// file; for ID3v1, LoadID3v1ForEdit and SaveID3v1 enclose the SetID3v1Field calls, so that "no
// genre" survives the round trip.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    // Twelve digits at most keep the number far inside int64_t, so std::stoll below cannot throw.
    // Leading zeros count towards the twelve.
    if (text.empty() || text.size() > 12) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // value is written before the range check, so it may have changed even when the result is
    // false.
    value = std::stoll(text);
    return value >= low && value <= high;
}

// The first frame with the identifier whose key (language and description, ...) equals the
// wanted one, else a new frame; -1 when none can be added.
template <typename Key>
int32_t MatchingFrame(TID3v2Tag& tag, const char* id, Key&& keyOf, const std::u16string& wanted) {
    // The identifier is compared first, so keyOf reads only frames of the kind it was written for.
    for (int32_t i = 0; i < tag.FrameCount(); ++i)
        if (FrameIDToString(tag.Frames.IDAt(static_cast<size_t>(i))) == id && keyOf(i) == wanted) return i;
    return tag.AddFrame(id);
}

// Comments and lyrics are told apart by language and description.
bool SetContentFrame(TID3v2Tag& tag, const char* id, const std::string& value, const ContentQualifiers& q,
                     std::string& error) {
    const TLanguageID language = ToLanguageID(q.language);
    // The language always takes three characters and a NUL parts it from the description: "eng"
    // with "live" gives e, n, g, NUL, l, i, v, e. The lambda below must build its key in the same
    // form, or no existing frame would match and each edit would add another.
    const std::u16string key = AnsiToUnicode(std::string(language.data(), 3)) + u'\0' + q.description;
    const int32_t index = MatchingFrame(
        tag, id,
        [&](int32_t i) {
            TLanguageID l{};
            std::u16string d;
            tag.GetUnicodeContent(i, l, d);
            return AnsiToUnicode(std::string(l.data(), 3)) + u'\0' + d;
        },
        key);
    if (index < 0 || !tag.SetUnicodeContent(index, Utf8ToUnicode(value), language, q.description)) {
        error = std::string("cannot set ") + id;
        return false;
    }
    return true;
}

// The leading bytes win over the file name: a photo.png that starts with FF D8 FF is image/jpeg.
// WebP is told by its suffix alone.
std::string MimeOf(const std::vector<uint8_t>& head, const std::string& file) {
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        // The size test comes first because std::equal would otherwise read past the end of a head
        // shorter than the magic.
        return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
    };
    if (starts({0xFF, 0xD8, 0xFF})) return "image/jpeg";
    if (starts({0x89, 'P', 'N', 'G'})) return "image/png";
    if (starts({'G', 'I', 'F', '8'})) return "image/gif";
    if (starts({'B', 'M'})) return "image/bmp";
    std::string lower;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of a non-ASCII name can be.
    for (const char c : file) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    auto ends = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        // Without the size test, a name shorter than the suffix would make the unsigned
        // subtraction wrap round.
        return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
    };
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".png")) return "image/png";
    if (ends(".webp")) return "image/webp";
    return "application/octet-stream";
}

}  // namespace

bool Qualify(ContentQualifiers& q, const std::string& option, const std::string& value, std::string& error) {
    if (option == "--language") {
        if (value.size() != 3) {
            error = "--language wants a three-letter code such as eng: " + value;
            return false;
        }
        q.language = value;
    } else if (option == "--description") {
        q.description = Utf8ToUnicode(value);
    } else if (option == "--picture-type") {
        int64_t type = 0;
        // The standard names the types 0 to 20; other programs take the rest for "Other" or
        // refuse the picture.
        if (!ParseNumber(value, 0, 20, type)) {
            error = "--picture-type wants a number from 0 to 20 (3 is the front cover): " + value;
            return false;
        }
        q.pictureType = static_cast<int32_t>(type);
    } else if (option == "--mime") {
        q.mimeType = value;
    }
    return true;
}

bool SetComment(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error) {
    return SetContentFrame(tag, "COMM", value, q, error);
}

bool SetLyrics(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error) {
    return SetContentFrame(tag, "USLT", value, q, error);
}

bool SetUrl(TID3v2Tag& tag, const std::string& value, const ContentQualifiers& q, std::string& error) {
    // A URL frame has no language, so the description alone is its key.
    const int32_t index = MatchingFrame(
        tag, "WXXX",
        [&](int32_t i) {
            std::u16string d;
            tag.GetUnicodeURL(i, d);
            return d;
        },
        q.description);
    // A URL is 8-bit text; characters outside Latin-1 cannot be stored.
    const std::u16string url = Utf8ToUnicode(value);
    // Checked before UnicodeToAnsi narrows the text: é (U+00E9) passes, € (U+20AC) is refused.
    for (const char16_t c : url)
        if (c > 0xFF) {
            error = "--url takes Latin-1 characters only (percent-encode the others): " + value;
            return false;
        }
    if (index < 0 || !tag.SetUnicodeURL(index, UnicodeToAnsi(url), q.description)) {
        error = "cannot set WXXX";
        return false;
    }
    return true;
}

bool SetPicture(TID3v2Tag& tag, const std::string& file, const ContentQualifiers& q, std::string& error) {
    TFileStream picture;
    if (!picture.Open(file, TFileMode::Read)) {
        error = "cannot open picture " + file + ": " +
                (picture.LastError() == ENODEV ? std::string("not a regular file") : std::strerror(picture.LastError()));
        return false;
    }
    if (picture.Size() == 0) {
        error = "--picture: " + file + " is empty";
        return false;
    }
    std::vector<uint8_t> head(8);
    // A failed read counts as 0 bytes, and a short file shrinks head to what was read, so MimeOf
    // never compares filler zeros.
    head.resize(static_cast<size_t>(std::max<int64_t>(0, picture.Read(head.data(), 8))));
    // A type given with --mime is taken as it stands, without looking at the bytes.
    const std::string mime = q.mimeType.empty() ? MimeOf(head, file) : q.mimeType;
    const int32_t index = MatchingFrame(
        tag, "APIC",
        [&](int32_t i) {
            // The getter delivers the picture data too, but only type and description enter the
            // key. A JPEG therefore replaces a PNG of the same type and description.
            TMemoryStream ignored;
            std::string m;
            std::u16string d;
            // If the call leaves type untouched, the key starts with "-1", which matches no type
            // that Qualify accepts (0 to 20).
            int32_t type = -1;
            tag.GetUnicodeCoverPictureStream(i, ignored, m, d, type);
            return AnsiToUnicode(std::to_string(type)) + u'\0' + d;
        },
        AnsiToUnicode(std::to_string(q.pictureType)) + u'\0' + q.description);
    if (index < 0 || !tag.SetUnicodeCoverPictureFromStream(index, q.description, picture, mime, q.pictureType)) {
        error = "cannot set the picture from " + file;
        return false;
    }
    return true;
}

namespace {

bool SetTextOrComplain(TID3v2Tag& tag, const char* id, const std::string& text, std::string& error) {
    if (tag.SetUnicodeText(std::string_view(id), Utf8ToUnicode(text))) return true;
    error = std::string("cannot set ") + id;
    return false;
}

}  // namespace

bool SetRecordingTimeText(TID3v2Tag& tag, const std::string& value, std::string& error, std::string& note) {
    // Cleared at once, so no note of an earlier call remains when this one is refused or loses
    // nothing.
    note.clear();
    const std::string wanted = "--recording-time wants YYYY[-MM[-DD[THH[:MM[:SS]]]]], a possible date: " + value;
    // The decoder reads what it can and takes the rest as 0: text of another shape is refused here.
    static const std::regex shape(R"(\d{4}(-\d{2}(-\d{2}(T\d{2}(:\d{2}(:\d{2})?)?)?)?)?)");
    // The whole text must match, which leaves only the lengths 4, 7, 10, 13, 16 and 19. The size
    // tests and fixed substr positions further down rely on that. Both checks come before any
    // frame is deleted, so a refused value leaves the tag as it was.
    if (!std::regex_match(value, shape)) {
        error = wanted;
        return false;
    }
    try {
        // Checks that the date exists (no 2019-02-30); the text is stored as it was given, to the
        // precision given.
        ID3v2TDRCDecodeTime(Utf8ToUnicode(value));
    } catch (const EConvertError&) {
        error = wanted;
        return false;
    }
    if (tag.MajorVersion == 4) {
        // The frames of version 2.3 would tell another time beside it.
        for (const char* old : {"TYER", "TDAT", "TIME"}) DeleteFrames(tag, old, std::nullopt);
        return SetTextOrComplain(tag, "TDRC", value, error);
    }
    // Version 2.3 has no TDRC: the year (TYER, yyyy), the day and month (TDAT, DDMM) and the
    // hour and minute (TIME, HHMM) hold the time. A month without a day, an hour without minutes
    // and seconds have no place there and are left out, with a note.
    for (const char* old : {"TDRC", "TYER", "TDAT", "TIME"}) DeleteFrames(tag, old, std::nullopt);
    // For 2019-05-17T08:30:45 the pieces are TYER "2019", TDAT "1705" (day first) and TIME "0830".
    if (!SetTextOrComplain(tag, "TYER", value.substr(0, 4), error)) return false;
    if (value.size() >= 10 && !SetTextOrComplain(tag, "TDAT", value.substr(8, 2) + value.substr(5, 2), error))
        return false;
    if (value.size() >= 16 && !SetTextOrComplain(tag, "TIME", value.substr(11, 2) + value.substr(14, 2), error))
        return false;
    // Cuts the value to the part the three frames hold: 2019-05 becomes 2019, 2019-05-17T08
    // becomes 2019-05-17, and seconds are dropped. Any difference from the input produces the
    // note.
    const std::string stored = value.substr(0, value.size() >= 16 ? 16 : value.size() >= 10 ? 10 : 4);
    if (stored != value)
        note = "an ID3v2.3 tag holds a recording time to the minute, and a month only with its day: " + value +
               " is stored as " + stored;
    return true;
}

bool SetLength(TID3v2Tag& tag, const std::string& value, const ContentQualifiers&, std::string& error) {
    int64_t ms = 0;
    if (!ParseNumber(value, 0, INT32_MAX, ms)) {
        error = "--length wants milliseconds: " + value;
        return false;
    }
    // The right side runs only when SetTLEN fails; the comma expression then sets error and yields
    // false.
    return tag.SetTLEN("TLEN", static_cast<int32_t>(ms)) || (error = "cannot set TLEN", false);
}

bool SetPlayCounter(TID3v2Tag& tag, const std::string& value, const ContentQualifiers&, std::string& error) {
    int64_t count = 0;
    // count is 64 bits wide, so the full unsigned 32-bit range can be checked before the cast
    // narrows it.
    if (!ParseNumber(value, 0, UINT32_MAX, count)) {
        error = "--play-count wants a number from 0 to 4294967295: " + value;
        return false;
    }
    return tag.SetPlayCount("PCNT", static_cast<uint32_t>(count)) || (error = "cannot set PCNT", false);
}

bool SetID3v1Field(TID3v1Tag& tag, const std::string& option, const std::string& value, std::string& error) {
    const std::u16string text = Utf8ToUnicode(value);
    const std::string bytes = UnicodeToAnsi(text);
    // Width is measured on the converted bytes, not on the UTF-8 input: thirty é are 60 bytes in
    // value but 30 here, and fit a title. The target is assigned only after both checks, so a
    // refusal keeps the old field.
    auto field = [&](std::string& target, size_t width) {
        if (!FitsAnsi(text)) {
            error = option + " takes Latin-1 characters only: " + value;
            return false;
        }
        if (bytes.size() > width) {
            error = option + " holds at most " + std::to_string(width) + " characters: " + value;
            return false;
        }
        target = bytes;
        return true;
    };
    if (option == "--v1-title") return field(tag.Title, 30);
    if (option == "--v1-artist") return field(tag.Artist, 30);
    if (option == "--v1-album") return field(tag.Album, 30);
    if (option == "--v1-year") return field(tag.Year, 4);
    if (option == "--v1-comment") return field(tag.Comment, 30);
    if (option == "--v1-track") {
        int64_t track = 0;
        if (!ParseNumber(value, 0, 255, track)) {
            error = "--v1-track wants a number from 0 to 255: " + value;
            return false;
        }
        tag.Track = static_cast<uint8_t>(track);
        return true;
    }
    if (option == "--v1-genre") {
        // A number of the table, a name of it in any case, or nothing for no genre (255).
        int64_t number = 0;
        // Handled before the table lookup, since 255 means an empty Genre here and not a table
        // entry.
        if (value.empty() || (ParseNumber(value, 0, 255, number) && number == 255)) {
            tag.Genre.clear();
            return true;
        }
        if (ParseNumber(value, 0, ID3_GENRE_COUNT - 1, number)) {
            tag.Genre = ID3GenreDataToString(static_cast<uint8_t>(number));
            return true;
        }
        auto lower = [](std::string_view text) {
            std::string l;
            for (const char c : text) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            return l;
        };
        // A digit string outside the table's range also gets here and is compared as a name. The
        // table's own spelling is stored, whatever case was typed.
        for (const auto& name : ID3Genres)
            if (lower(name) == lower(value)) {
                tag.Genre = name;
                return true;
            }
        // Accepts this spelling as well, once no table name has matched, and stores "Psychedelic".
        if (lower(value) == "psychadelic") {
            tag.Genre = "Psychedelic";
            return true;
        }
        error = "--v1-genre wants a genre name of the ID3v1 table, its number (0 to " +
                std::to_string(ID3_GENRE_COUNT - 1) + ") or nothing for none: " + value;
        return false;
    }
    error = "unknown ID3v1 option " + option;
    return false;
}

}  // namespace tagwell::cli

namespace tagwell::cli {

namespace {

// The byte SaveID3v1 writes over the last one of the record when Genre is empty.
constexpr uint8_t kNoGenre = 255;

// The genre byte of the file's ID3v1 tag, or -1 when it has none.
int GenreByte(const std::string& file) {
    TFileStream stream;
    if (!stream.Open(file, TFileMode::Read)) return -1;
    const int64_t size = stream.Size();
    std::array<uint8_t, ID3V1TAGSIZE> record{};
    // An ID3v1 record is the last block of the file and starts with "TAG". The size test comes
    // first so that the seek offset cannot be negative.
    if (size < ID3V1TAGSIZE || stream.Seek(size - ID3V1TAGSIZE, TSeekOrigin::Beginning) < 0 ||
        !stream.ReadExact(record.data(), record.size()) || record[0] != 'T' || record[1] != 'A' || record[2] != 'G')
        return -1;
    // The genre is the record's last byte. Returned as int, its 0 to 255 stay distinct from the -1
    // for no tag.
    return record.back();
}

}  // namespace

int32_t LoadID3v1ForEdit(const std::string& file, TID3v1Tag& tag) {
    const int32_t loaded = tag.LoadFromFile(FileNameToUnicode(file));
    // The cast keeps the comparison signed, so the -1 of a file without a tag stays below the
    // count and does not clear Genre.
    if (loaded == TAGMOOR_SUCCESS && GenreByte(file) >= static_cast<int>(ID3_GENRE_COUNT)) tag.Genre.clear();
    return loaded;
}

int32_t SaveID3v1(TID3v1Tag& tag, const std::string& file) {
    const int32_t saved = tag.SaveToFile(FileNameToUnicode(file));
    if (saved != TAGMOOR_SUCCESS || !tag.Genre.empty()) return saved;
    // The tag stores a genre as a name, and "no genre" as "Other" (12): the byte is set to 255
    // in the record just written.
    TFileStream stream;
    // GenreByte confirms that the file now ends in an ID3v1 record; without that, the write could
    // overwrite a last byte belonging to other data. In a 5000-byte file the byte changed is at
    // offset 4999.
    if (!stream.Open(file, TFileMode::ReadWrite) || GenreByte(file) < 0 ||
        stream.Seek(stream.Size() - 1, TSeekOrigin::Beginning) < 0 || stream.Write(&kNoGenre, 1) != 1)
        return TAGMOOR_ERROR_WRITING_FILE;
    return TAGMOOR_SUCCESS;
}

}  // namespace tagwell::cli
