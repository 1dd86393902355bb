// SPDX-License-Identifier: LGPL-2.1-or-later
#include "NameTemplate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

#include "Import.h"
#include "TagStrings.h"

namespace tagwell::cli {

namespace {

// Reads a template into a list of literal and field parts and uses that list in both directions.
// Expand writes field values into a name, while Match turns the same parts into a regular
// expression and reads values back out of a path. Parse must have succeeded before Match, which
// looks at the last part without asking whether there is one. Parse, FieldsOf and FrameOf share
// the field names below, so a new field needs an entry here, a branch in FrameOf and a mention in
// Parse's error text.
constexpr std::array<const char*, 8> kFields{"title", "artist", "album", "album_artist", "year", "track", "disc", "genre"};

bool Numeric(const std::string& field) { return field == "track" || field == "disc" || field == "year"; }

std::string Safe(const std::string& value) {
    std::string out;
    for (const char c : value) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
        // character; the cast keeps it in the name.
        const auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos ? '_' : c;
    }
    // With the slashes already replaced, a value of ".." becomes "_." and cannot step up a folder.
    if (out.starts_with(".")) out[0] = '_';
    return out;
}

std::string RegexEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

bool TNameTemplate::Parse(const std::string& text, std::string& error) {
    parts_.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t open = text.find('{', i);
        if (open != i) {
            // Without a further brace open is npos, and substr cuts the oversized count down to
            // the rest of the text.
            parts_.push_back({false, text.substr(i, open - i), 0});
            if (open == std::string::npos) break;
        }
        const size_t close = text.find('}', open);
        if (close == std::string::npos) return error = "unclosed { in the template: " + text, false;
        std::string name = text.substr(open + 1, close - open - 1);
        int width = 0;
        // "{track:02}" arrives as "track:02": the part after the colon gives width 2, and the name
        // is cut back to "track" before the lookup.
        if (const auto colon = name.find(':'); colon != std::string::npos) {
            const std::string spec = name.substr(colon + 1);
            if (spec.size() != 2 || spec[0] != '0' || !std::isdigit(static_cast<unsigned char>(spec[1])))
                return error = "a width is written {field:0N}, N from 0 to 9: {" + name + "}", false;
            width = spec[1] - '0';
            name.resize(colon);
        }
        if (std::find(kFields.begin(), kFields.end(), name) == kFields.end())
            return error = "unknown field {" + name +
                           "} (title, artist, album, album_artist, year, track, disc, genre)", false;
        parts_.push_back({true, name, width});
        i = close + 1;
    }
    if (parts_.empty()) return error = "an empty template", false;
    return true;
}

std::string TNameTemplate::Expand(const NameFields& fields) const {
    std::string name;
    for (const Part& part : parts_) {
        if (!part.field) {
            name += part.text;
            continue;
        }
        const auto it = fields.find(part.text);
        std::string value = it == fields.end() || it->second.empty() ? std::string("Unknown") : it->second;
        // Only a value made of digits is padded: with width 2, "7" becomes "07", while "12" and
        // "A1" stay.
        if (part.width > 0 && it != fields.end() && !value.empty() &&
            std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }) &&
            value.size() < static_cast<size_t>(part.width))
            value.insert(0, static_cast<size_t>(part.width) - value.size(), '0');
        // Only values are cleaned, so a "/" in the template's own text still separates folders.
        name += Safe(value);
    }
    return name;
}

std::optional<NameFields> TNameTemplate::Match(const std::string& path) const {
    std::string pattern;
    std::vector<std::string> names;
    bool hasExtension = false;
    size_t slashes = 0;
    for (const Part& part : parts_) {
        if (part.field) {
            // The text group is lazy and stops at a slash: "{artist} - {title}" reads "A - B - C"
            // as artist "A" and title "B - C".
            pattern += Numeric(part.text) ? "(\\d+)" : "([^/]+?)";
            names.push_back(part.text);
        } else {
            pattern += RegexEscape(part.text);
            slashes += static_cast<size_t>(std::count(part.text.begin(), part.text.end(), '/'));
        }
    }
    if (!parts_.back().field) {
        const std::string& last = parts_.back().text;
        const auto dot = last.rfind('.');
        hasExtension = dot != std::string::npos && last.find('/', dot) == std::string::npos;
    }
    // The path's last components, as many as the template has.
    std::string tail = path;
    size_t start = tail.size();
    // Goes back one slash more than the template has. For "{artist}/{title}" and "/m/A/B.mp3" it
    // stops at the slash before "A", leaving "A/B.mp3"; a path with too few slashes stays whole.
    for (size_t n = 0; n <= slashes && start != std::string::npos && start > 0; ++n) start = tail.rfind('/', start - 1);
    if (start != std::string::npos && start < tail.size() && tail[start] == '/') tail = tail.substr(start + 1);
    if (!hasExtension) {
        const auto dot = tail.rfind('.');
        if (dot != std::string::npos && tail.find('/', dot) == std::string::npos) tail.resize(dot);
    }
    std::smatch match;
    if (!std::regex_match(tail, match, std::regex(pattern))) return std::nullopt;
    NameFields fields;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string value = match[i + 1].str();
        // "07" becomes "7", and the limit of size minus one leaves "00" as "0" instead of nothing.
        // A year keeps its zeros.
        if (Numeric(names[i]) && names[i] != "year") value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
        const auto [it, inserted] = fields.emplace(names[i], value);
        if (!inserted && it->second != value) return std::nullopt;  // one field, two values
    }
    return fields;
}

std::string TNameTemplate::FrameOf(const std::string& field, uint8_t version) {
    if (field == "title") return "TIT2";
    if (field == "artist") return "TPE1";
    if (field == "album") return "TALB";
    if (field == "album_artist") return "TPE2";
    if (field == "year") return version >= 4 ? "TDRC" : "TYER";
    if (field == "track") return "TRCK";
    if (field == "disc") return "TPOS";
    if (field == "genre") return "TCON";
    return {};
}

NameFields FieldsOf(TID3v2Tag& tag) {
    NameFields fields;
    for (const char* field : kFields) {
        auto text = FrameText(tag, TNameTemplate::FrameOf(field, tag.MajorVersion));
        // A tag may carry the year frame of the other version, so that one is tried second.
        if (!text && std::string(field) == "year") text = FrameText(tag, tag.MajorVersion >= 4 ? "TYER" : "TDRC");
        if (!text) continue;
        // Several values in one frame are separated by NUL; only the first is used.
        std::string value = UnicodeToUtf8(text->substr(0, text->find(u'\0')));
        if (std::string(field) == "track" || std::string(field) == "disc") value = value.substr(0, value.find('/'));
        if (std::string(field) == "year") value = value.substr(0, 4);
        if (!value.empty()) fields[field] = value;
    }
    return fields;
}

}  // namespace tagwell::cli
