// SPDX-License-Identifier: LGPL-2.1-or-later
// User URL frames: an encoding byte, a terminated description and the URL as 8-bit characters.
// The setter writes encoding 1 with the description as the byte-order mark FF FE, little-endian
// units and a zero unit, then the URL's bytes with no terminator.
#include <algorithm>

#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

std::string TID3v2Tag::GetUnicodeURL(int32_t FrameIndex, std::u16string& Description) noexcept {
    Description.clear();
    return quavex::toolkit::Guard<std::string>({}, [&]() -> std::string {
        const std::span<const uint8_t> bytes = NonEmptyPayload(FrameAt(FrameIndex));
        if (bytes.empty()) return {};
        size_t pos = 1;
        Description = ReadTerminatedString(bytes[0], bytes, pos);
        return ReadZeroTerminated(bytes, pos);
    });
}

std::string TID3v2Tag::GetUnicodeURL(std::string_view FrameID, std::u16string& Description) noexcept {
    return GetUnicodeURL(FrameForGetting(*this, FrameID), Description);
}

bool TID3v2Tag::SetUnicodeURL(int32_t FrameIndex, const std::string& URL, const std::u16string& Description) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        std::vector<uint8_t> payload{1};
        AppendUnicodeText(payload, Description);
        const size_t header = payload.size();
        payload.resize(header + URL.size());
        std::copy(URL.begin(), URL.end(), payload.begin() + static_cast<std::ptrdiff_t>(header));
        ReplacePayload(*frame, std::move(payload));
        return true;
    });
}

bool TID3v2Tag::SetUnicodeURL(std::string_view FrameID, const std::string& URL, const std::u16string& Description) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetUnicodeURL(index, URL, Description);
}

}  // namespace tagwell
