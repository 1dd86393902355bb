// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FrameContent.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "FrameFields.h"

namespace tagwell::cli {

namespace {

using nlohmann::ordered_json;

// Turns ID3v2 frames and the ID3v1 tag into JSON members, and flattens such JSON into text lines.
// AddFrameContent fills an object through the tag's own accessors for comments, lyrics, user URLs
// and pictures, and passes the other frames' raw payloads to AddRawFrameFields. FrameContentLine
// picks the members out again by key, so a member renamed on the writing side also changes the
// text output. ShownText is the escaping step for terminals, which PrintID3v1 applies to the line
// it builds from ID3v1Json.
std::string Latin1ToUtf8(const std::string& bytes) { return UnicodeToUtf8(AnsiToUnicode(bytes)); }

// The code ends at the first NUL, so a two-letter code padded with NUL gives just its two letters.
std::string LanguageString(const TLanguageID& language) {
    return Latin1ToUtf8(std::string(language.begin(), std::find(language.begin(), language.end(), '\0')));
}

bool Is(const TID3v2Frame& frame, const char* id) { return FrameIDToString(frame.ID) == id; }

}  // namespace

// The index is used unchecked, so it must lie within tag.Frames.
void AddFrameContent(TID3v2Tag& tag, int32_t index, ordered_json& j, int64_t unreadBytes) {
    const TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
    if (Is(frame, "COMM") || Is(frame, "USLT")) {
        TLanguageID language{};
        std::u16string description;
        const std::u16string text = tag.GetUnicodeContent(index, language, description);
        j["language"] = LanguageString(language);
        j["description"] = UnicodeToUtf8(description);
        j["text"] = UnicodeToUtf8(text);
    } else if (Is(frame, "WXXX")) {
        std::u16string description;
        const std::string url = tag.GetUnicodeURL(index, description);
        j["description"] = UnicodeToUtf8(description);
        j["url"] = Latin1ToUtf8(url);
    } else if (Is(frame, "APIC")) {
        TSizeOnlyStream image;
        std::string mime;
        std::u16string description;
        int32_t type = 0;
        // When the accessor fails, the object gets none of the picture members.
        if (tag.GetUnicodeCoverPictureStream(index, image, mime, description, type)) {
            j["mime_type"] = Latin1ToUtf8(mime);
            j["picture_type"] = type;
            j["picture_type_name"] = UnicodeToUtf8(APICType2Str(type));
            j["description"] = UnicodeToUtf8(description);
            // The stream has counted the image bytes that were read; the unread tail is added to
            // give the full size, so 65536 counted and 1000 unread give 66536.
            j["picture_size"] = image.Size() + unreadBytes;
        }
    } else {
        AddRawFrameFields(FrameIDToString(frame.ID), frame.Stream.View(), j);
    }
}

// Members come out in the order they were added, since ordered_json keeps insertion order, and
// each piece brings its own two leading spaces.
std::string FrameContentLine(const ordered_json& j) {
    std::string line;
    auto quoted = [](const ordered_json& value) { return "\"" + value.get<std::string>() + "\""; };
    for (const auto& [key, value] : j.items()) {
        // Shown through other members: the encoding byte, the values (in the text), the picture
        // type's number (by its name), the time and length (they are the frame's text).
        if (key == "encoding" || key == "picture_type" || key == "recording_time" || key == "length_ms") continue;
        if (key == "values") continue;
        // Several values are quoted one by one, so "Rock" and "Pop" stay distinguishable from a
        // single value that contains the separator. A lone value takes the next branch, which
        // quotes the text itself.
        if (key == "text" && j.contains("values") && j["values"].size() > 1) {
            std::string all;
            for (const auto& v : j["values"]) all += (all.empty() ? "" : ", ") + quoted(v);
            line += "  " + all;
        } else if (key == "text" || key == "description" || key == "url") {
            line += "  " + quoted(value);
        } else if (key == "language") {
            line += "  [" + value.get<std::string>() + "]";
        } else if (key == "mime_type" && j.contains("picture_type_name")) {
            // The type and its name are printed together here, and the empty branch below keeps
            // the name from appearing twice. An object with a MIME type but no picture name, as
            // from GEOB, falls through to the labelled form at the end.
            line += "  " + value.get<std::string>() + "  " + j["picture_type_name"].get<std::string>();
        } else if (key == "picture_type_name") {
        } else if (key == "picture_size") {
            line += "  bytes " + value.dump();
        } else if (key == "genres") {
            std::string names;
            for (const auto& g : value) names += (names.empty() ? "" : ", ") + g.get<std::string>();
            line += "  (" + names + ")";
        } else {
            // Any other member is labelled by its key: play_count 5 becomes "play count 5".
            // Strings are quoted, while numbers, booleans and arrays appear as JSON.
            std::string label = key;
            std::replace(label.begin(), label.end(), '_', ' ');
            line += "  " + label + " " + (value.is_string() ? quoted(value) : value.dump());
        }
    }
    return line;
}

std::string ShownText(std::string_view text) {
    std::string shown;
    char escape[12];
    for (size_t i = 0; i < text.size(); ++i) {
        // Compared as unsigned, because where char is signed, bytes from 0x80 up would be negative
        // and pass for control characters below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') shown += "\\n";
        else if (c == '\t') shown += "\\t";
        else if (c == '\r') shown += "\\r";
        else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // The C1 controls (U+0080 to U+009F) act on terminals too.
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++i]));
            shown += escape;
        } else {
            // Other bytes are copied singly, which leaves longer UTF-8 sequences intact.
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

ordered_json ID3v1Json(const TID3v1Tag& tag, int genreByte) {
    if (!tag.Loaded) return nullptr;
    // With a negative genreByte the tag's own name is kept. A number outside the table gives an
    // empty name instead of the tag's fallback: 255 gives genre "" beside genre_number 255.
    const bool named = genreByte < 0 || static_cast<size_t>(genreByte) < ID3_GENRE_COUNT;
    ordered_json j{{"version", tag.Revision1 ? "1.1" : "1.0"},
            {"title", Latin1ToUtf8(tag.Title)},
            {"artist", Latin1ToUtf8(tag.Artist)},
            {"album", Latin1ToUtf8(tag.Album)},
            {"year", Latin1ToUtf8(tag.Year)},
            {"comment", Latin1ToUtf8(tag.Comment)},
            {"track", tag.Track},
            {"genre", named ? tag.Genre : ""}};
    if (genreByte >= 0) j["genre_number"] = genreByte;
    return j;
}

void PrintID3v1(const TID3v1Tag& tag, int genreByte, std::ostream& out) {
    if (!tag.Loaded) return;
    // Built from the JSON form so that both outputs follow the same genre rule and text
    // conversion.
    const ordered_json j = ID3v1Json(tag, genreByte);
    std::string line = "  ID3v" + j["version"].get<std::string>();
    for (const char* key : {"title", "artist", "album", "year", "comment", "genre"})
        line += std::string("  ") + key + " \"" + j[key].get<std::string>() + "\"";
    if (genreByte >= 0) line += " (" + std::to_string(genreByte) + ")";
    // The newline is added after escaping, or it would itself be printed as \n. The conversion to
    // int makes the track print as a number even if its type is character-sized.
    out << ShownText(line) << "  track " << int{tag.Track} << "\n";
}

std::string PictureExtension(const std::string& mimeType) {
    std::string mime;
    // The cast matters because tolower is undefined for negative values other than EOF.
    for (const char c : mimeType) mime.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (mime == "image/jpeg" || mime == "image/jpg" || mime == "jpg" || mime == "jpeg") return "jpg";
    if (mime == "image/png" || mime == "png") return "png";
    if (mime == "image/gif" || mime == "gif") return "gif";
    if (mime == "image/bmp" || mime == "bmp") return "bmp";
    if (mime == "image/webp") return "webp";
    // Another image/... type: its subtype, kept to safe characters.
    const auto slash = mime.find('/');
    // Without a slash the subtype is empty and the result is "bin".
    std::string subtype = slash == std::string::npos ? "" : mime.substr(slash + 1);
    std::string safe;
    for (const char c : subtype)
        if (std::isalnum(static_cast<unsigned char>(c))) safe.push_back(c);
    // Only letters and digits survive, so no dot or path separator reaches the file name:
    // "image/svg+xml" gives "svgxml". More than ten characters gives "bin".
    return safe.empty() || safe.size() > 10 ? "bin" : safe;
}

}  // namespace tagwell::cli
