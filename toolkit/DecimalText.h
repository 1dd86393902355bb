// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole texts as signed decimal numbers: an optional sign, then digits only, nothing else (no
// blanks); values outside the signed 64-bit range are refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "ConvertError.h"

namespace quavex::toolkit {

// Parses text; false when it is no number or the number does not fit (value is then unchanged).
bool ParseDecimal(std::string_view text, int64_t& value);
bool ParseDecimal(std::u16string_view text, int64_t& value);

// The value of text; raises EConvertError when it is no number or does not fit.
int64_t StrToInt(std::u16string_view text);

}  // namespace quavex::toolkit
