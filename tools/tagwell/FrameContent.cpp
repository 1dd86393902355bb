// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FrameContent.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace tagwell::cli {

namespace {

using nlohmann::ordered_json;

std::string Latin1ToUtf8(const std::string& bytes) { return UnicodeToUtf8(AnsiToUnicode(bytes)); }

std::string LanguageString(const TLanguageID& language) {
    return Latin1ToUtf8(std::string(language.begin(), std::find(language.begin(), language.end(), '\0')));
}

bool Is(const TID3v2Frame& frame, const char* id) { return FrameIDToString(frame.ID) == id; }

}  // namespace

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
    } else if (frame.ID[0] == 'W') {
        // A plain URL frame holds only the URL.
        const auto& bytes = frame.Stream.Bytes();
        std::string url(bytes.begin(), bytes.end());
        j["url"] = Latin1ToUtf8(url.substr(0, url.find('\0')));
    } else if (Is(frame, "APIC")) {
        TSizeOnlyStream image;
        std::string mime;
        std::u16string description;
        int32_t type = 0;
        if (tag.GetUnicodeCoverPictureStream(index, image, mime, description, type)) {
            j["mime_type"] = Latin1ToUtf8(mime);
            j["picture_type"] = type;
            j["picture_type_name"] = UnicodeToUtf8(APICType2Str(type));
            j["description"] = UnicodeToUtf8(description);
            j["picture_size"] = image.Size() + unreadBytes;
        }
    } else if (Is(frame, "TDRC")) {
        const TDateTime time = tag.GetRecordingTime(index);
        if (time != 0) j["recording_time"] = UnicodeToUtf8(ID3v2TDRCEncodeTime(time));
    } else if (Is(frame, "TLEN")) {
        int64_t length = 0;
        const std::string digits = UnicodeToUtf8(tag.GetUnicodeText(index));
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
            !digits.empty() && digits.size() < 18)
            length = std::stoll(digits);
        else
            return;
        j["length_ms"] = length;
    } else if (Is(frame, "PCNT")) {
        j["play_count"] = tag.GetPlayCount(index);
    }
}

std::string FrameContentLine(const ordered_json& j) {
    std::string line;
    auto quoted = [&](const char* label, const char* key) {
        if (j.contains(key)) line += std::string("  ") + label + "\"" + j[key].get<std::string>() + "\"";
    };
    auto number = [&](const char* label, const char* key) {
        if (j.contains(key)) line += std::string("  ") + label + j[key].dump();
    };
    if (j.contains("language")) {
        line += "  [" + j["language"].get<std::string>() + "]";
        quoted("", "description");
        quoted("", "text");
    } else if (j.contains("mime_type")) {
        line += "  " + j["mime_type"].get<std::string>() + "  " + j["picture_type_name"].get<std::string>();
        quoted("", "description");
        number("bytes ", "picture_size");
    } else {
        quoted("", "description");
        quoted("", "url");
    }
    quoted("recording time ", "recording_time");
    number("length ms ", "length_ms");
    number("play count ", "play_count");
    return line;
}

ordered_json ID3v1Json(const TID3v1Tag& tag) {
    if (!tag.Loaded) return nullptr;
    return {{"version", tag.Revision1 ? "1.1" : "1.0"},
            {"title", Latin1ToUtf8(tag.Title)},
            {"artist", Latin1ToUtf8(tag.Artist)},
            {"album", Latin1ToUtf8(tag.Album)},
            {"year", Latin1ToUtf8(tag.Year)},
            {"comment", Latin1ToUtf8(tag.Comment)},
            {"track", tag.Track},
            {"genre", tag.Genre}};
}

void PrintID3v1(const TID3v1Tag& tag, std::ostream& out) {
    if (!tag.Loaded) return;
    const ordered_json j = ID3v1Json(tag);
    out << "  ID3v" << j["version"].get<std::string>();
    for (const char* key : {"title", "artist", "album", "year", "comment", "genre"})
        out << "  " << key << " \"" << j[key].get<std::string>() << "\"";
    out << "  track " << int{tag.Track} << "\n";
}

std::string PictureExtension(const std::string& mimeType) {
    std::string mime;
    for (const char c : mimeType) mime.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (mime == "image/jpeg" || mime == "image/jpg" || mime == "jpg" || mime == "jpeg") return "jpg";
    if (mime == "image/png" || mime == "png") return "png";
    if (mime == "image/gif" || mime == "gif") return "gif";
    if (mime == "image/bmp" || mime == "bmp") return "bmp";
    if (mime == "image/webp") return "webp";
    // Another image/... type: its subtype, kept to safe characters.
    const auto slash = mime.find('/');
    std::string subtype = slash == std::string::npos ? "" : mime.substr(slash + 1);
    std::string safe;
    for (const char c : subtype)
        if (std::isalnum(static_cast<unsigned char>(c))) safe.push_back(c);
    return safe.empty() || safe.size() > 10 ? "bin" : safe;
}

}  // namespace tagwell::cli
