// SPDX-License-Identifier: LGPL-2.1-or-later
// Small text helpers shared by the subsong sources.
#pragma once

#include <string>
#include <string_view>

namespace quavex {

// Without leading and trailing blanks and control characters (code units up to U+0020).
std::u16string_view Trim(std::u16string_view text);

// Equal when ASCII letters are compared without regard to case.
bool SameText(std::u16string_view a, std::u16string_view b);

// Characters first..last (counted from 1, inclusive) of text; the part inside the text only.
std::u16string_view Columns(std::u16string_view text, size_t first, size_t last);
// Characters from column first up to, not including, the last character of text.
std::u16string_view QuotedFrom(std::u16string_view text, size_t first);

}  // namespace quavex
