// SPDX-License-Identifier: LGPL-2.1-or-later
// Text frames: an encoding byte followed by text in one of the four ID3v2 encodings. Every
// setter writes encoding 1 (UTF-16 little-endian with the byte-order mark FF FE).
#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

std::u16string TID3v2Tag::GetUnicodeText(int32_t FrameIndex) noexcept {
    return quavex::toolkit::Guard<std::u16string>({}, [&]() -> std::u16string {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() == 0) return {};
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const auto bytes = frame->Stream.View();
        return DecodeText(bytes[0], bytes.data() + 1, bytes.size() - 1);
    });
}

std::u16string TID3v2Tag::GetUnicodeText(std::string_view FrameID) noexcept {
    return GetUnicodeText(FrameExists(ToFrameID(FrameID)));
}

bool TID3v2Tag::SetUnicodeText(int32_t FrameIndex, const std::u16string& Text) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        std::vector<uint8_t> payload{1};
        AppendUnicodeText(payload, Text);
        ReplacePayload(*frame, std::move(payload));
        return true;
    });
}

bool TID3v2Tag::SetUnicodeText(std::string_view FrameID, const std::u16string& Text) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetUnicodeText(index, Text);
}

}  // namespace tagwell
