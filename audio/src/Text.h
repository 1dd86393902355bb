#pragma once

#include <string>

namespace audio::detail {

// UTF-16 (unpaired surrogates become U+FFFD) to UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace audio::detail
