// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FrameFixture.h"

using namespace tagwell;
using namespace quavex::toolkit;
using namespace tagtest;

namespace {
// Covers frames whose payload is a time or a number: recording time, length and play counter.
// Times are TDateTime values, days counted from 30 December 1899 with the time of day as the
// fraction, and the helper builds them from civil fields. The conversions are tested first by
// themselves, where bad input throws EConvertError, and then through the tag's accessors, which
// report the same failures as 0.0 or false instead.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s, ms});
}
}  // namespace

TEST(DateTime, CivilConversions) {
    EXPECT_EQ(At(1899, 12, 30), 0.0);
    EXPECT_EQ(At(1900, 1, 1), 2.0);
    EXPECT_EQ(At(2000, 1, 1), 36526.0);
    // Before day zero the fraction still counts forward from midnight: 29 December is day -1 and
    // 6:00 is a quarter, written -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(At(1899, 12, 29, 6), -1.25);
    EXPECT_EQ(At(1, 1, 1), -693593.0);
    const TCivilDateTime leap{2024, 2, 29, 23, 59, 59, 999};
    EXPECT_EQ(DecodeDateTime(EncodeDateTime(leap)), leap);
    EXPECT_EQ(DecodeDateTime(-1.25), (TCivilDateTime{1899, 12, 29, 6, 0, 0, 0}));
    // Rounding to the millisecond may reach midnight: that is the next day.
    EXPECT_EQ(DecodeDateTime(At(2011, 12, 31) + 0.9999999999), (TCivilDateTime{2012, 1, 1, 0, 0, 0, 0}));
    // 2023 is no leap year, and hour 24 is refused rather than carried into the next day.
    EXPECT_THROW(At(2023, 2, 29), EConvertError);
    EXPECT_THROW(At(2023, 1, 1, 24), EConvertError);
    EXPECT_THROW(DecodeDateTime(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(DecodeDateTime(1e9), EConvertError);
}

TEST(RecordingTime, EncodeAndDecodeTimeText) {
    // The 750 milliseconds are cut off, not rounded up to second 51.
    EXPECT_EQ(ID3v2TDRCEncodeTime(At(2012, 2, 10, 10, 13, 50, 750)), u"2012-02-10T10:13:50");
    EXPECT_EQ(ID3v2TDRCDecodeTime(u"2012-02-10T10:13:50"), At(2012, 2, 10, 10, 13, 50));
    // Year 7 is padded to two digits only, not to four.
    EXPECT_EQ(ID3v2TDRCEncodeTime(At(7, 3, 5)), u"07-03-05T00:00:00");
    EXPECT_EQ(ID3v2TDRCDecodeTime(u"2004"), At(2004, 1, 1));
    EXPECT_EQ(ID3v2TDRCDecodeTime(u"2004-07"), At(2004, 7, 1));
    // Empty text gives 1 January 2000 here, whereas an empty frame payload reads as 0.0 through
    // the tag.
    EXPECT_EQ(ID3v2TDRCDecodeTime(u""), At(2000, 1, 1));
    // A month that is no number falls back to 1, and the fields after it still count.
    EXPECT_EQ(ID3v2TDRCDecodeTime(u"1999-xx-05T07"), At(1999, 1, 5, 7));
    for (const char16_t* impossible : {u"2004-13-01", u"2003-02-29", u"2004-01-01T25:00:00", u"2004--1"})
        EXPECT_THROW(ID3v2TDRCDecodeTime(impossible), EConvertError) << std::string(impossible, impossible + 10);
    EXPECT_THROW(ID3v2TDRCEncodeTime(std::numeric_limits<double>::infinity()), EConvertError);
}

struct RecordingCase {
    const char* name;
    Bytes payload;
    TDateTime expected;
    friend void PrintTo(const RecordingCase& c, std::ostream* os) { *os << c.name; }
};

class RecordingTimeDecoding : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(RecordingTimeDecoding, ReadsTheTime) {
    OneFrame f("TDRC", GetParam().payload);
    EXPECT_EQ(f.tag.GetRecordingTime(0), GetParam().expected);
}

// A payload that starts with a digit instead of an encoding byte is read as text from its first
// byte. Month 13 makes the conversion fail, and the getter turns that into 0.0.
INSTANTIATE_TEST_SUITE_P(
    Payloads, RecordingTimeDecoding,
    ::testing::Values(
        RecordingCase{"StandardLatin1", {0x00, '2', '0', '0', '4'}, At(2004, 1, 1)},
        RecordingCase{"WithoutEncodingByte", {'2', '0', '0', '4'}, At(2004, 1, 1)},
        // Time texts in the Unicode encodings are read as such.
        RecordingCase{"Utf8", {0x03, '2', '0', '0', '4', '-', '0', '5'}, At(2004, 5, 1)},
        RecordingCase{"Utf16", {0x01, 0xFF, 0xFE, '1', 0, '9', 0, '9', 0, '9', 0, 0, 0}, At(1999, 1, 1)},
        RecordingCase{"StopsAtZero", {'2', '0', '0', '4', 0x00, '-', '0', '5'}, At(2004, 1, 1)},
        RecordingCase{"ImpossibleDateIsZero", {0x00, '2', '0', '0', '4', '-', '1', '3', '-', '0', '1'}, 0.0},
        RecordingCase{"Empty", {}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingTime, SetterWritesTheStandardForm) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetRecordingTime("TDRC", At(2012, 2, 10, 10, 13, 50)));
    // Encoding byte 0 and plain characters, with no terminator.
    EXPECT_EQ(PayloadOf(tag, 0), Concat({{0x00}, Ascii("2012-02-10T10:13:50")}));
    EXPECT_EQ(tag.GetRecordingTime("TDRC"), At(2012, 2, 10, 10, 13, 50));
    EXPECT_FALSE(tag.SetRecordingTime(0, std::numeric_limits<double>::quiet_NaN()));
    // Reading an absent frame gives 0.0 and adds nothing, as the count below confirms.
    EXPECT_EQ(tag.GetRecordingTime("TYER"), 0.0);
    EXPECT_EQ(tag.FrameCount(), 1);
}

TEST(LengthFrame, DecimalDigitsAfterEncodingByte) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetTLEN("TLEN", 960));
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x39, 0x36, 0x30}));
    EXPECT_EQ(tag.GetUnicodeText("TLEN"), u"960");
    ASSERT_TRUE(tag.SetTLEN(0, 0));
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x30}));
    // A negative length is written as it is, with the minus sign 2D.
    ASSERT_TRUE(tag.SetTLEN(0, -5));
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x2D, 0x35}));
    EXPECT_FALSE(tag.SetTLEN(1, 5));
}

TEST(PlayCounter, BigEndianCount) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetPlayCount("PCNT", 1000));
    // The setter fills four bytes even for small counts: 1000 is 00 00 03 E8.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x00, 0x03, 0xE8}));
    ASSERT_TRUE(tag.SetPlayCount(0, 4294967295u));
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(tag.GetPlayCount("PCNT"), 4294967295u);
    // Five bytes hold 4294967301, but the result keeps the low 32 bits, which are 5.
    SetPayload(tag, 0, {0x01, 0x00, 0x00, 0x00, 0x05});
    EXPECT_EQ(tag.GetPlayCount(0), 5u);
    // A payload shorter than four bytes is read as a smaller big-endian number.
    SetPayload(tag, 0, {0x00, 0x01});
    EXPECT_EQ(tag.GetPlayCount(0), 1u);
    SetPayload(tag, 0, {});
    EXPECT_EQ(tag.GetPlayCount(0), 0u);
    EXPECT_EQ(tag.GetPlayCount("PCNX"), 0u);
    EXPECT_EQ(tag.GetPlayCount(1), 0u);
    EXPECT_EQ(tag.FrameCount(), 1);
}
