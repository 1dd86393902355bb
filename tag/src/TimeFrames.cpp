// SPDX-License-Identifier: LGPL-2.1-or-later
// Recording time, length and play counter frames, and the time text of the recording time.
#include <string>

#include "DecimalText.h"
#include "Payload.h"
#include "Tagwell.h"
#include "ErrorBoundary.h"

namespace tagwell {

using namespace quavex::toolkit;

namespace {

// The field of text at the 1-based position first with up to count characters, as a number;
// a field that is missing or not a number counts as 0.
int64_t TimeField(const std::u16string& text, size_t first, size_t count) {
    if (first - 1 >= text.size()) return 0;
    int64_t value = 0;
    return ParseDecimal(std::u16string_view(text).substr(first - 1, count), value) ? value : 0;
}

std::u16string TwoDigits(int value) {
    std::string text = std::to_string(value);
    if (text.size() == 1) text.insert(0, 1, '0');
    return AnsiToUnicode(text);
}

}  // namespace

std::u16string ID3v2TDRCEncodeTime(TDateTime DateTime) {
    const TCivilDateTime c = DecodeDateTime(DateTime);
    return TwoDigits(c.Year) + u"-" + TwoDigits(c.Month) + u"-" + TwoDigits(c.Day) + u"T" + TwoDigits(c.Hour) + u":" +
           TwoDigits(c.Minute) + u":" + TwoDigits(c.Second);
}

TDateTime ID3v2TDRCDecodeTime(const std::u16string& DateTime) {
    const int64_t fields[] = {TimeField(DateTime, 1, 4),  TimeField(DateTime, 6, 2),  TimeField(DateTime, 9, 2),
                              TimeField(DateTime, 12, 2), TimeField(DateTime, 15, 2), TimeField(DateTime, 18, 2)};
    TCivilDateTime c;
    c.Year = fields[0] == 0 ? 2000 : static_cast<int>(fields[0]);
    c.Month = fields[1] == 0 ? 1 : static_cast<int>(fields[1]);
    c.Day = fields[2] == 0 ? 1 : static_cast<int>(fields[2]);
    c.Hour = static_cast<int>(fields[3]);
    c.Minute = static_cast<int>(fields[4]);
    c.Second = static_cast<int>(fields[5]);
    c.Millisecond = 0;
    return EncodeDateTime(c);  // throws EConvertError for an impossible date or time
}

TDateTime TID3v2Tag::GetRecordingTime(int32_t FrameIndex) noexcept {
    return quavex::toolkit::Guard<TDateTime>(0, [&]() -> TDateTime {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame || frame->Stream.Size() == 0) return 0;
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        const std::span<const uint8_t> bytes = frame->Stream.View();
        // The standard form starts with an encoding byte (0 to 3); the library's older form starts
        // directly with the first digit of the year. On purpose, the time in the Unicode encodings
        // (1 to 3) is decoded as text in that encoding: reading the payload's bytes as Latin-1
        // digits gives a wrong year for such a text (2000 for a UTF-16 "2004").
        const std::u16string text = KnownEncoding(bytes[0])
                                        ? DecodeText(bytes[0], bytes.data() + 1, bytes.size() - 1)
                                        : DecodeText(0, bytes.data(), bytes.size());
        return ID3v2TDRCDecodeTime(text);
    });
}

TDateTime TID3v2Tag::GetRecordingTime(std::string_view FrameID) noexcept {
    return GetRecordingTime(FrameForGetting(*this, FrameID));
}

bool TID3v2Tag::SetRecordingTime(int32_t FrameIndex, TDateTime DateTime) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        // The standard form: encoding byte 0, then the time text without a terminator.
        ReplacePayload(*frame, ByteThenText(0, UnicodeToAnsi(ID3v2TDRCEncodeTime(DateTime))));
        return true;
    });
}

bool TID3v2Tag::SetRecordingTime(std::string_view FrameID, TDateTime DateTime) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetRecordingTime(index, DateTime);
}

bool TID3v2Tag::SetTLEN(int32_t FrameIndex, int32_t TLEN) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        ReplacePayload(*frame, ByteThenText(0, std::to_string(TLEN)));
        return true;
    });
}

bool TID3v2Tag::SetTLEN(std::string_view FrameID, int32_t TLEN) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetTLEN(index, TLEN);
}

uint32_t TID3v2Tag::GetPlayCount(int32_t FrameIndex) noexcept {
    return quavex::toolkit::Guard<uint32_t>(0, [&]() -> uint32_t {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return 0;
        frame->Stream.Seek(0, TSeekOrigin::Beginning);
        // Every byte shifts the count left by eight bits: a longer counter gives its last four bytes.
        uint32_t count = 0;
        for (const uint8_t byte : frame->Stream.View()) count = (count << 8) | byte;
        return count;
    });
}

uint32_t TID3v2Tag::GetPlayCount(std::string_view FrameID) noexcept { return GetPlayCount(FrameForGetting(*this, FrameID)); }

bool TID3v2Tag::SetPlayCount(int32_t FrameIndex, uint32_t PlayCount) noexcept {
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
        TID3v2Frame* frame = FrameAt(FrameIndex);
        if (!frame) return false;
        ReplacePayload(*frame, {static_cast<uint8_t>(PlayCount >> 24), static_cast<uint8_t>(PlayCount >> 16),
                                static_cast<uint8_t>(PlayCount >> 8), static_cast<uint8_t>(PlayCount)});
        frame->Stream.Seek(0, TSeekOrigin::End);
        return true;
    });
}

bool TID3v2Tag::SetPlayCount(std::string_view FrameID, uint32_t PlayCount) noexcept {
    const int32_t index = FrameForSetting(*this, FrameID);
    return index >= 0 && SetPlayCount(index, PlayCount);
}

}  // namespace tagwell
