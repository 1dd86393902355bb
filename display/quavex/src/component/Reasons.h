// SPDX-License-Identifier: LGPL-2.1-or-later
// The reasons the component's error boxes give after their own text: the system's words for an
// error number, and the audio engine's error codes in words.
#pragma once

#include <cstring>
#include <string>

#include "AudioBackend.h"
#include "TagStrings.h"

namespace quavex {

inline std::u16string SystemReason(int Error) { return quavex::toolkit::Utf8ToUnicode(std::strerror(Error)); }

inline std::u16string AudioReason(int Code) {
    switch (Code) {
    case audio::AUDIO_ERROR_POSITION: return u"the position lies beyond the stream's end";
    case audio::AUDIO_ERROR_HANDLE: return u"the decoding channel is gone";
    case audio::AUDIO_ERROR_FILEOPEN: return u"the file cannot be opened";
    case audio::AUDIO_ERROR_FORMAT: return u"not an audio format the engine decodes";
    case audio::AUDIO_ERROR_INIT: return u"the audio engine is not started";
    default: {
        const std::string number = std::to_string(Code);
        return u"audio engine error " + std::u16string(number.begin(), number.end());
    }
    }
}

}  // namespace quavex
