// Text frames: an encoding byte followed by text in one of the four ID3v2 encodings. Every
// setter writes encoding 1 (UTF-16 little-endian with the byte-order mark FF FE).
#include "Payload.h"
#include "Tagwell.h"

namespace tagwell {

std::u16string DecodeText(uint8_t encoding, const uint8_t* data, size_t size) {
    std::u16string text;
    auto untilZeroByte = [&] {
        size_t n = 0;
        while (n < size && data[n] != 0) ++n;
        return std::string_view(reinterpret_cast<const char*>(data), n);
    };
    auto units = [&](size_t offset, bool bigEndian) {
        for (size_t i = offset; i < size; i += 2) {
            const uint8_t first = data[i];
            const uint8_t second = i + 1 < size ? data[i + 1] : 0;
            const auto unit = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
            if (unit == 0) break;
            text.push_back(unit);
        }
    };
    switch (encoding) {
        case 0: return AnsiToUnicode(untilZeroByte());
        case 1:
            if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) units(2, false);
            break;
        case 2: units(0, true); break;
        case 3: return Utf8ToUnicode(untilZeroByte());
        default: break;
    }
    return text;
}

void AppendUnicodeText(std::vector<uint8_t>& out, std::u16string_view text) {
    out.reserve(out.size() + 2 * text.size() + 4);
    out.push_back(0xFF);
    out.push_back(0xFE);
    for (const char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

void ReplacePayload(TID3v2Frame& frame, std::vector<uint8_t> bytes) {
    frame.Stream.Assign(std::move(bytes));
    frame.Unsynchronised = false;
    frame.Compressed = false;
    frame.DataLengthIndicator = false;
}

std::u16string TID3v2Tag::GetUnicodeText(int32_t FrameIndex) {
    try {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() == 0) return {};
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const auto& bytes = frame->Stream.Bytes();
        return DecodeText(bytes[0], bytes.data() + 1, bytes.size() - 1);
    } catch (...) {
        return {};
    }
}

std::u16string TID3v2Tag::GetUnicodeText(std::string_view FrameID) {
    return GetUnicodeText(FrameExists(ToFrameID(FrameID)));
}

bool TID3v2Tag::SetUnicodeText(int32_t FrameIndex, const std::u16string& Text) {
    try {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        std::vector<uint8_t> payload{1};
        AppendUnicodeText(payload, Text);
        ReplacePayload(*frame, std::move(payload));
        return true;
    } catch (...) {
        return false;
    }
}

bool TID3v2Tag::SetUnicodeText(std::string_view FrameID, const std::u16string& Text) {
    const TFrameID id = ToFrameID(FrameID);
    int32_t index = FrameExists(id);
    if (index < 0) index = AddFrame(id);
    if (index < 0) return false;
    return SetUnicodeText(index, Text);
}

}  // namespace tagwell
