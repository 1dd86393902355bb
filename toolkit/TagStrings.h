// SPDX-License-Identifier: LGPL-2.1-or-later
// Text conversions of the tag library. Unicode text is UTF-16 (std::u16string); 8-bit text is
// ISO-8859-1, the code page ID3 names, and every reader and writer converts through this one pair.
// UTF-8 is used at the operating-system boundary (file names, terminal).
#pragma once

#include <string>
#include <string_view>

namespace quavex::toolkit {

// ISO-8859-1 bytes to UTF-16: every byte is the code point of the same value.
std::u16string AnsiToUnicode(std::string_view bytes);
// UTF-16 to ISO-8859-1: code units above 255 become '?'.
std::string UnicodeToAnsi(std::u16string_view text);
// True when every code unit of text has an ISO-8859-1 byte.
bool FitsAnsi(std::u16string_view text);

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUnicode(std::string_view bytes);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string UnicodeToUtf8(std::u16string_view text);
// Appends the UTF-8 bytes of one code point (up to U+10FFFF) to out.
void AppendUtf8(std::string& out, char32_t codePoint);

// The bytes of a text file as Unicode text: a byte-order mark selects UTF-8 (EF BB BF), UTF-16
// little-endian (FF FE) or UTF-16 big-endian (FE FF); without one the bytes are ISO-8859-1.
std::u16string DecodeTextFile(std::string_view bytes);

}  // namespace quavex::toolkit
