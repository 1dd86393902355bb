// SPDX-License-Identifier: LGPL-2.1-or-later
// Conversions between Qt's strings and the tag library's UTF-16 and 8-bit strings.
#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "TagStrings.h"

namespace tutorial {

inline std::u16string ToUnicode(const QString& text) { return text.toStdU16String(); }
inline QString FromUnicode(const std::u16string& text) { return QString::fromStdU16String(text); }
// 8-bit strings are ISO-8859-1: the library's one conversion pair.
inline std::string ToAnsi(const QString& text) { return quavex::toolkit::UnicodeToAnsi(text.toStdU16String()); }
inline QString FromAnsi(std::string_view bytes) { return QString::fromStdU16String(quavex::toolkit::AnsiToUnicode(bytes)); }

}  // namespace tutorial
