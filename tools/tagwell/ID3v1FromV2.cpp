// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ID3v1FromV2.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "TagStrings.h"
#include "TextPayload.h"

namespace tagwell::cli {

namespace {

// UTF-16 text as Latin-1: what Latin-1 has stays, the letters of Latin Extended-A lose their
// marks ("ł" becomes "l", "Œ" "O"), common punctuation becomes its ASCII likeness, and what has
// none becomes "?". Done by table, whatever the process's locale.
std::string ToLatin1(const std::u16string& text) {
    // Indexed by code minus 0x100, so it needs one letter for each code from 0x100 to 0x17F, in
    // order. "ł" is 0x142 and reads entry 66, an "l"; a letter added or dropped would shift all
    // that follow.
    static constexpr char kExtendedA[] = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c <= 0xFF) out += static_cast<char>(c);
        else if (c >= 0x100 && c < 0x180) out += kExtendedA[c - 0x100];
        else if (c == 0x2018 || c == 0x2019 || c == 0x201A) out += '\'';
        else if (c == 0x201C || c == 0x201D || c == 0x201E) out += '"';
        else if (c == 0x2013 || c == 0x2014 || c == 0x2212) out += '-';
        else if (c == 0x2026) out += "...";
        else if (c == 0x20AC) out += "EUR";
        else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) out += '?', ++i;  // one character, one mark
        else out += '?';
    }
    return out;
}

std::string Cut(std::string text, size_t width) {
    if (text.size() > width) text.resize(width);
    return text;
}

// The payload's first byte names the encoding and the rest is the text. A missing frame, an
// unreadable one and an empty one all give an empty string, which the callers take as "no value".
std::u16string FirstValue(TID3v2Tag& tag, const char* id) {
    const int32_t index = tag.FrameExists(std::string_view(id));
    std::vector<uint8_t> p;
    if (index < 0 || !PlainPayload(tag, index, p) || p.empty()) return {};
    std::u16string text = DecodeAll(p[0], p.data() + 1, p.size() - 1);
    // Values are separated by NUL, so the text before the first NUL is the first value.
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
    return text;
}

// The genre name of TCON's text: "(17)", "17", "(17)Rock" or a name of the table in any case;
// empty when it names none.
std::string GenreName(const std::string& text) {
    std::string digits;
    // Four digits at most keep std::stoi within int. "(17)Rock" gives 17 because ")" follows the
    // digits; without "(" the digits must be the whole text, so "80s" goes on to the name search.
    size_t i = text.starts_with("(") ? 1 : 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits.size() < 4) digits += text[i++];
    const bool numeric = !digits.empty() && (text.starts_with("(") ? i < text.size() && text[i] == ')' : i == text.size());
    if (numeric) {
        const int n = std::stoi(digits);
        // A number beyond the table gives no genre and is not tried as a name.
        return n < static_cast<int>(ID3_GENRE_COUNT) ? std::string(ID3Genres[static_cast<size_t>(n)]) : std::string();
    }
    auto lower = [](std::string_view s) {
        std::string l(s);
        std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
        return l;
    };
    for (const std::string_view name : ID3Genres)
        if (lower(name) == lower(text)) return std::string(name);
    return {};
}

}  // namespace

void FillID3v1FromID3v2(TID3v2Tag& tag, TID3v1Tag& v1) {
    // The cut comes after the conversion because that can lengthen the text: 30 characters with
    // one "…" among them become 32 bytes.
    auto take = [&](const char* id, std::string& field) {
        const std::u16string value = FirstValue(tag, id);
        if (!value.empty()) field = Cut(ToLatin1(value), 30);
    };
    take("TIT2", v1.Title);
    take("TPE1", v1.Artist);
    take("TALB", v1.Album);
    std::u16string year = FirstValue(tag, "TDRC");
    if (year.empty()) year = FirstValue(tag, "TYER");
    if (!year.empty()) v1.Year = Cut(ToLatin1(year), 4);
    const std::string track = UnicodeToUtf8(FirstValue(tag, "TRCK"));
    std::string number;
    for (const char c : track) {
        // "5/12" stops at "/" and gives 5. At most four digits are taken, so std::stoi cannot
        // overflow, and 0 or 300 leaves v1.Track as it was.
        if (!std::isdigit(static_cast<unsigned char>(c)) || number.size() > 3) break;
        number += c;
    }
    if (!number.empty() && std::stoi(number) >= 1 && std::stoi(number) <= 255) v1.Track = static_cast<uint8_t>(std::stoi(number));
    if (const int32_t comment = tag.FrameExists(std::string_view("COMM")); comment >= 0) {
        TLanguageID language{};
        std::u16string description;
        const std::u16string text = tag.GetUnicodeComment(comment, language, description);
        if (!text.empty()) v1.Comment = ToLatin1(text);
    }
    // This has to follow the track, which decides the limit: ID3v1.1 keeps the track number in the
    // comment's last two bytes. A track or comment that v1 already had counts too.
    if (v1.Comment.size() > (v1.Track ? 28u : 30u)) v1.Comment.resize(v1.Track ? 28 : 30);
    const std::string genre = GenreName(UnicodeToUtf8(FirstValue(tag, "TCON")));
    if (!genre.empty()) v1.Genre = genre;
}

}  // namespace tagwell::cli
