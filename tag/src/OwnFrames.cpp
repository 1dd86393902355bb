// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's own small frames: a bit rate as a floating-point number in a ten-byte field, a
// signed 64-bit value as decimal text, and a pair of album colours.
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "DecimalText.h"
#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

using namespace quavex::toolkit;

namespace {

constexpr size_t kBitRateField = 10;

// The number in a ten-byte bit-rate field. Builds with an 80-bit extended type filled the field
// with an x87 extended-precision number (64-bit mantissa with explicit integer bit, then 15-bit
// exponent and sign, little-endian); the others write a little-endian double and two zero bytes.
// Bytes 8 and 9 hold the sign and exponent of an extended number, and are both zero only for
// zero and denormals (below 1e-4931), so they tell the two forms apart.
double DecodeBitRateField(const std::array<uint8_t, kBitRateField>& field) {
    if (field[8] == 0 && field[9] == 0) {
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | field[static_cast<size_t>(i)];
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | field[static_cast<size_t>(i)];
    const int exponent = ((field[9] & 0x7F) << 8) | field[8];
    const bool negative = (field[9] & 0x80) != 0;
    double value = 0;
    if (exponent == 0x7FFF) {
        value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    } else {
        // value = mantissa x 2^(exponent - 16383 - 63), rounded once into a double by ldexp.
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    }
    return negative ? -value : value;
}

}  // namespace

double TID3v2Tag::GetSEBR(int32_t FrameIndex) noexcept {
    return quavex::toolkit::Guard<double>(0, [&]() -> double {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() == 0) return 0;
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const std::span<const uint8_t> bytes = frame->Stream.View();
        std::array<uint8_t, kBitRateField> field{};
        std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), field.size()));
        return DecodeBitRateField(field);
    });
}

double TID3v2Tag::GetSEBR(std::string_view FrameID) noexcept { return GetSEBR(FrameForGetting(*this, FrameID)); }

std::u16string TID3v2Tag::GetSEBRString(int32_t FrameIndex) noexcept {
    return quavex::toolkit::Guard<std::u16string>({}, [&]() -> std::u16string {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() <= static_cast<int64_t>(kBitRateField)) return {};
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const std::span<const uint8_t> bytes = frame->Stream.View();
        // Every byte becomes the character of the same code, zero bytes included.
        std::u16string text;
        for (size_t i = kBitRateField; i < bytes.size(); ++i) text.push_back(bytes[i]);
        return text;
    });
}

bool TID3v2Tag::SetSEBR(int32_t FrameIndex, double BitRate) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        uint64_t bits = 0;
        std::memcpy(&bits, &BitRate, sizeof bits);
        std::vector<uint8_t> payload(kBitRateField, 0);
        for (size_t i = 0; i < 8; ++i) payload[i] = static_cast<uint8_t>(bits >> (8 * i));
        ReplacePayload(*frame, std::move(payload));
        return true;
    });
}

bool TID3v2Tag::SetSEBR(std::string_view FrameID, double BitRate) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetSEBR(index, BitRate);
}

int64_t TID3v2Tag::GetSEFC(int32_t FrameIndex) noexcept {
    return quavex::toolkit::Guard<int64_t>(-1, [&]() -> int64_t {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() == 0) return -1;
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const std::span<const uint8_t> bytes = frame->Stream.View();
        if (bytes[0] != 0) return -1;
        int64_t value = 0;
        return ParseDecimal(ReadZeroTerminated(bytes, 1), value) ? value : 0;
    });
}

bool TID3v2Tag::SetSEFC(int32_t FrameIndex, int64_t SEFC) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        ReplacePayload(*frame, ByteThenText(0, std::to_string(SEFC)));
        frame->Stream.Seek(0, TSeekOrigin::End);
        return true;
    });
}

bool TID3v2Tag::GetAlbumColors(int32_t FrameIndex, uint32_t& TitleColor, uint32_t& TextColor) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() == 0) return false;
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const std::span<const uint8_t> bytes = frame->Stream.View();
        // Bytes missing from a short payload leave those bytes of the outputs as they were.
        uint32_t colors[2] = {TitleColor, TextColor};
        for (size_t i = 0; i < std::min<size_t>(bytes.size(), 8); ++i) {
            uint32_t& color = colors[i / 4];
            const unsigned shift = 8 * (i % 4);
            color = (color & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[i]) << shift);
        }
        TitleColor = colors[0];
        TextColor = colors[1];
        return true;
    });
}

bool TID3v2Tag::GetAlbumColors(std::string_view FrameID, uint32_t& TitleColor, uint32_t& TextColor) noexcept {
    return GetAlbumColors(FrameForGetting(*this, FrameID), TitleColor, TextColor);
}

bool TID3v2Tag::SetAlbumColors(int32_t FrameIndex, uint32_t TitleColor, uint32_t TextColor) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        std::vector<uint8_t> payload(8);
        for (size_t i = 0; i < 4; ++i) {
            payload[i] = static_cast<uint8_t>(TitleColor >> (8 * i));
            payload[4 + i] = static_cast<uint8_t>(TextColor >> (8 * i));
        }
        ReplacePayload(*frame, std::move(payload));
        frame->Stream.Seek(0, TSeekOrigin::End);
        return true;
    });
}

bool TID3v2Tag::SetAlbumColors(std::string_view FrameID, uint32_t TitleColor, uint32_t TextColor) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetAlbumColors(index, TitleColor, TextColor);
}

}  // namespace tagwell
