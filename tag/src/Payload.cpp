// SPDX-License-Identifier: LGPL-2.1-or-later
// The payload helpers shared by the typed accessors.
#include "Payload.h"

#include <algorithm>

#include "Tagwell.h"

namespace tagwell {

// Converts between frame payload bytes and strings for the typed accessors, and installs finished
// payloads in frames. The readers first find where the text ends for its encoding, then pass
// 16-bit data to DecodeUnits and 8-bit data to the converters. The writers build a byte vector
// that ReplacePayload moves into the frame. No state is kept here: a caller reading several fields
// in a row carries its offset in pos.
std::u16string DecodeUnits(const uint8_t* data, size_t size, bool bigEndian) {
    // The length first, then the units in one pass without a check for each: a text of
    // thousands of lines is decoded at the speed of copying.
    const size_t whole = size / 2;
    size_t units = 0;
    while (units < whole && (data[2 * units] | data[2 * units + 1]) != 0) ++units;
    // A leftover byte counts only if no zero unit ended the text earlier. Little-endian 41 00 42
    // has one whole unit and gives "AB"; 41 00 00 00 42 stops at the zero unit and gives "A".
    const bool odd = units == whole && size % 2 == 1 && data[size - 1] != 0;
    std::u16string text(units + (odd ? 1 : 0), u'\0');
    // Index of the more significant byte within each pair; 1 - high is the other one.
    const int high = bigEndian ? 0 : 1;
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>((data[2 * i + high] << 8) | data[2 * i + 1 - high]);
    // A single byte left over at the end is a last unit whose other byte is zero.
    if (odd) text[units] = static_cast<char16_t>(bigEndian ? data[size - 1] << 8 : data[size - 1]);
    return text;
}

std::u16string DecodeText(uint8_t encoding, const uint8_t* data, size_t size) {
    const auto untilZeroByte = [&] {
        return std::string_view(reinterpret_cast<const char*>(data), FindTerminator(0, data, size));
    };
    switch (encoding) {
        case 0: return AnsiToUnicode(untilZeroByte());
        case 1:
            // Stricter than ReadTerminatedString: text marked FE FF comes back empty here.
            if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return DecodeUnits(data + 2, size - 2, false);
            return {};
        case 2: return DecodeUnits(data, size, true);
        case 3: return Utf8ToUnicode(untilZeroByte());
        default: return {};
    }
}

// No terminator is added; a caller that puts more fields after the text appends its own zero byte.
std::vector<uint8_t> ByteThenText(uint8_t first, std::string_view text) {
    std::vector<uint8_t> out(1 + text.size());
    out[0] = first;
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

void AppendUnicodeUnits(std::vector<uint8_t>& out, std::u16string_view text) {
    out.reserve(out.size() + 2 * text.size() + 2);
    for (const char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

void AppendUnicodeText(std::vector<uint8_t>& out, std::u16string_view text) {
    // Room for the mark and the terminator too, so the reserve in AppendUnicodeUnits has nothing
    // left to grow.
    out.reserve(out.size() + 2 * text.size() + 4);
    out.push_back(0xFF);
    out.push_back(0xFE);
    AppendUnicodeUnits(out, text);
}

size_t FindTerminator(uint8_t encoding, const uint8_t* data, size_t size) {
    if (TerminatorWidth(encoding) == 1) {
        for (size_t i = 0; i < size; ++i)
            if (data[i] == 0) return i;
        return size;
    }
    // Stepping by whole units keeps 41 00 00 42 from matching at offset 1, where the zeros belong
    // to two different units.
    for (size_t i = 0; i + 1 < size; i += 2)
        if (data[i] == 0 && data[i + 1] == 0) return i;
    return size;
}

std::u16string ReadTerminatedString(uint8_t encoding, std::span<const uint8_t> bytes, size_t& pos) {
    // Checking pos first also keeps the unsigned subtraction below from wrapping.
    if (!KnownEncoding(encoding) || pos >= bytes.size()) return {};
    const uint8_t* data = bytes.data() + pos;
    size_t size = bytes.size() - pos;
    const size_t length = FindTerminator(encoding, data, size);
    // Without a terminator the sum overshoots: 10 bytes, pos 4 and width 2 give 4 + 6 + 2 = 12,
    // cut to 10.
    pos = std::min(bytes.size(), pos + length + TerminatorWidth(encoding));
    size = length;
    switch (encoding) {
        case 0: return AnsiToUnicode(std::string_view(reinterpret_cast<const char*>(data), size));
        case 3: return Utf8ToUnicode(std::string_view(reinterpret_cast<const char*>(data), size));
        default: break;
    }
    bool bigEndian = encoding == 2;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        bigEndian = false;
        data += 2;
        size -= 2;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        bigEndian = true;
        data += 2;
        size -= 2;
    }
    return DecodeUnits(data, size, bigEndian);
}

std::string ReadZeroTerminated(std::span<const uint8_t> bytes, size_t pos) {
    if (pos >= bytes.size()) return {};
    const uint8_t* data = bytes.data() + pos;
    return std::string(reinterpret_cast<const char*>(data), FindTerminator(0, data, bytes.size() - pos));
}

void ReplacePayload(TID3v2Frame& frame, std::vector<uint8_t> bytes) {
    frame.Stream.Assign(std::move(bytes));
    frame.Unsynchronised = false;
    frame.Compressed = false;
    frame.DataLengthIndicator = false;
}

std::span<const uint8_t> NonEmptyPayload(TID3v2Frame* frame) {
    if (!frame || frame->Stream.Size() == 0) return {};
    frame->Stream.Seek(0, TSeekOrigin::Beginning);
    return frame->Stream.View();
}

int32_t FrameForGetting(const TID3v2Tag& tag, std::string_view FrameID) { return tag.FrameExists(ToFrameID(FrameID)); }

int32_t FrameForSetting(TID3v2Tag& tag, std::string_view FrameID) {
    const TFrameID id = ToFrameID(FrameID);
    const int32_t index = tag.FrameExists(id);
    // Index 0 is a valid frame, so only a negative result leads to an added one.
    return index >= 0 ? index : tag.AddFrame(id);
}

}  // namespace tagwell
