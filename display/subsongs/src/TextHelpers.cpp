// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TextHelpers.h"

namespace quavex {

std::u16string_view Trim(std::u16string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] <= u' ') ++begin;
    while (end > begin && text[end - 1] <= u' ') --end;
    // A view into the caller's buffer, not a copy; for all-blank text begin meets end and it is
    // empty.
    return text.substr(begin, end - begin);
}

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::u16string_view Columns(std::u16string_view text, size_t first, size_t last) {
    if (first < 1 || last < first || first > text.size()) return {};
    // substr cuts the count at the end of text: columns 3 to 10 of "abcdef" give "cdef".
    return text.substr(first - 1, last - first + 1);
}

std::u16string_view QuotedFrom(std::u16string_view text, size_t first) {
    if (first < 1 || text.size() < first + 1) return {};
    // The last character is dropped whatever it is: from column 8, TITLE "Abc" (11 characters)
    // gives the 3 characters Abc.
    return text.substr(first - 1, text.size() - first);
}

}  // namespace quavex
