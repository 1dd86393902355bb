// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TagStrings.h"

#include <cstdint>

namespace quavex::toolkit {

// Converts text between UTF-16 and two 8-bit encodings, ISO-8859-1 and UTF-8. The first maps unit
// by unit; the second goes through whole code points, which AppendUtf16 and AppendUtf8 write out.
// Input that can't be converted doesn't stop a conversion: a substitute character takes its place,
// so a round trip can lose text.
std::u16string AnsiToUnicode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // The step through uint8_t matters where char is signed: byte 0xE9 would otherwise widen to
    // 0xFFE9 instead of 0x00E9.
    for (const char c : bytes) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

// Works on code units, so a character stored as a surrogate pair becomes two question marks.
std::string UnicodeToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) out.push_back(c < 256 ? static_cast<char>(c) : '?');
    return out;
}

bool FitsAnsi(std::u16string_view text) {
    for (const char16_t c : text)
        if (c > 255) return false;
    return true;
}

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is no surrogate. U+1F600 less 0x10000 is 0xF600, which
// splits into D83D and DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

}  // namespace

// The lead byte carries the sequence length, each further byte six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string Utf8ToUnicode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<uint8_t>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // Smallest code point that needs this many bytes. It exposes overlong forms: C0 AF decodes
        // to 0x2F, below 0x80, and is replaced.
        char32_t minimum = 0;
        if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; minimum = 0x80; }
        else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; minimum = 0x800; }
        else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; minimum = 0x10000; }
        else { out.push_back(kReplacement); ++i; continue; }
        size_t j = i + 1;
        int got = 0;
        // Stops at the first byte that is no continuation, so that byte is decoded afresh: E2 82
        // 41 gives U+FFFD and then "A".
        while (got < extra && j < bytes.size() && (static_cast<uint8_t>(bytes[j]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<uint8_t>(bytes[j]) & 0x3F);
            ++j;
            ++got;
        }
        if (got < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = j;  // skip the lead byte and the continuation bytes consumed
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

std::string UnicodeToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low surrogate was used up with the high one; without this step it would be read
            // again as unpaired.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

}  // namespace quavex::toolkit
