// SPDX-License-Identifier: LGPL-2.1-or-later
// File names between the operating system's bytes and the library's UTF-16 text.
#pragma once

#include <string>
#include <string_view>

namespace quavex::toolkit {

// A Unicode file name as the operating system's (UTF-8) path. Lone surrogates U+DC80-U+DCFF
// stand for the bytes 0x80-0xFF of a name that is not UTF-8 (see FileNameToUnicode); a name
// with any other unpaired surrogate names no file and gives "", never another file's path.
std::string FileSystemName(const std::u16string& FileName);
// An operating-system path as a Unicode file name that FileSystemName turns back into the same
// bytes: UTF-8 is decoded, and each byte that is not part of well-formed UTF-8 becomes the lone
// surrogate U+DC00 + byte (as Python's "surrogateescape").
std::u16string FileNameToUnicode(std::string_view Path);

}  // namespace quavex::toolkit
