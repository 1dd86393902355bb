// SPDX-License-Identifier: LGPL-2.1-or-later
#include "FixedFields.h"

#include <algorithm>
#include <cstring>

namespace quavex::toolkit {

// Copies between fixed-width fields and strings; a field without a zero byte yields all MaxLength
// bytes.
std::string PAnsiCharToAnsiString(const char* P, int MaxLength) {
    if (!P || MaxLength <= 0) return {};
    const auto length = static_cast<size_t>(MaxLength);
    return std::string(P, static_cast<size_t>(std::find(P, P + length, '\0') - P));
}

void AnsiStringToPAnsiChar(std::string_view Source, char* Dest, int MaxLength) {
    // Clamped before the cast, a negative MaxLength copies nothing. Nothing is padded: 3 bytes for
    // a 30-byte field leave 27 untouched.
    const size_t n = std::min(static_cast<size_t>(std::max(MaxLength, 0)), Source.size());
    std::memcpy(Dest, Source.data(), n);
}

int32_t Min(int32_t A, int32_t B) { return A < B ? A : B; }

}  // namespace quavex::toolkit
