// SPDX-License-Identifier: LGPL-2.1-or-later
// Fixed-width 8-bit fields of binary records (the ID3v1 record, frame identifiers): text is
// copied in and out byte for byte, without any conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quavex::toolkit {

// The bytes of P up to the first zero byte, at most MaxLength of them.
std::string PAnsiCharToAnsiString(const char* P, int MaxLength);
// Copies the first min(MaxLength, length) bytes of Source to Dest.
void AnsiStringToPAnsiChar(std::string_view Source, char* Dest, int MaxLength);
int32_t Min(int32_t A, int32_t B);

}  // namespace quavex::toolkit
