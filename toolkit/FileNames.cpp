// SPDX-License-Identifier: LGPL-2.1-or-later
// File names between the operating system's bytes and the library's UTF-16. A Linux name is any
// sequence of bytes; most are UTF-8, but a name written in another code page (café in Latin-1)
// must still name that file and no other. Bytes that are not well-formed UTF-8 travel as lone
// surrogates U+DC80-U+DCFF, one per byte, and come back as the same bytes.
#include "FileNames.h"

#include <cstdint>

#include "TagStrings.h"

namespace quavex::toolkit {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when it is not one; code is
// its code point.
size_t Utf8Sequence(const uint8_t* p, size_t left, uint32_t& code) {
    const uint8_t b = p[0];
    if (b < 0x80) {
        code = b;
        return 1;
    }
    size_t length = 0;
    uint32_t lowest = 0;
    if (b >= 0xC2 && b <= 0xDF) length = 2, code = b & 0x1F, lowest = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, code = b & 0x0F, lowest = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) length = 4, code = b & 0x07, lowest = 0x10000;
    else return 0;
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::u16string FileNameToUnicode(std::string_view Path) {
    std::u16string name;
    name.reserve(Path.size());
    const auto* p = reinterpret_cast<const uint8_t*>(Path.data());
    size_t i = 0;
    while (i < Path.size()) {
        uint32_t code = 0;
        const size_t length = Utf8Sequence(p + i, Path.size() - i, code);
        if (length == 0) {
            name.push_back(static_cast<char16_t>(kEscapeBase + p[i]));  // p[i] >= 0x80 here
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            name.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            name.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            name.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return name;
}

std::string FileSystemName(const std::u16string& FileName) {
    std::string path;
    path.reserve(FileName.size());
    for (size_t i = 0; i < FileName.size(); ++i) {
        const char16_t unit = FileName[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < FileName.size() && FileName[i + 1] >= 0xDC00 &&
            FileName[i + 1] <= 0xDFFF) {
            AppendUtf8(path, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (FileName[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            path.push_back(static_cast<char>(unit - kEscapeBase));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // No bytes stand for this: the name has no path (and must not become another file's).
            return {};
        } else {
            AppendUtf8(path, unit);
        }
    }
    return path;
}

}  // namespace quavex::toolkit
