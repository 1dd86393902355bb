// SPDX-License-Identifier: LGPL-2.1-or-later
// The one error type of the conversions: a text that names no number, or a date or time that
// does not exist.
#pragma once

#include <stdexcept>

namespace quavex::toolkit {

// Raised by the conversion helpers (StrToInt, EncodeDateTime, DecodeDateTime) and by the code
// built on them (recording times of the tag library, the display's subsong starts and cue
// times). The tag class's own methods catch it; only direct callers of the helpers see it.
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace quavex::toolkit
