// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "TagBytes.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// Checks how text frames turn payload bytes into UTF-16 strings and back. Decoding is table
// driven: the helper plants raw bytes in a frame, bypassing the setter, and reads them through the
// getter, so malformed payloads can be tried too. The remaining tests go through the setters and
// compare the exact bytes written, then cover the two ways of addressing a frame, by index and by
// identifier.
std::u16string Read(const Bytes& payload) {
    TID3v2Tag tag;
    tag.AddFrame("TIT2");
    tag.Frames[0]->Stream.Assign(payload);
    return tag.GetUnicodeText(0);
}
}  // namespace

struct DecodeCase {
    const char* name;
    Bytes payload;
    std::u16string text;
    // Failure messages show the case name instead of a dump of the struct's bytes.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class TextDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextDecoding, ReadsThePayloadAsText) { EXPECT_EQ(Read(GetParam().payload), GetParam().text); }

// The first payload byte picks the encoding, and refused input reads as an empty string. The
// surrogate case stores the units D83D DCB5, which join to U+1F4B5. A lone last byte 42 in UTF-16
// still counts as the unit 0042, and a broken UTF-8 lead byte costs one U+FFFD without swallowing
// the B after it.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TextDecoding,
    ::testing::Values(
        DecodeCase{"Latin1StopsAtZero", {0x00, 0x41, 0x42, 0x00, 0x43}, u"AB"},
        DecodeCase{"Latin1HighBytes", {0x00, 0xE9, 0xFF}, u"\u00e9\u00ff"},
        DecodeCase{"Utf16LittleEndianBom", {0x01, 0xFF, 0xFE, 0x41, 0x00, 0x3A, 0x26, 0x00, 0x00, 0x42, 0x00}, u"A\u263a"},
        DecodeCase{"Utf16BigEndianBomIsRefused", {0x01, 0xFE, 0xFF, 0x00, 0x41, 0x00, 0x00}, u""},
        DecodeCase{"Utf16WithoutBomIsRefused", {0x01, 0x41, 0x00}, u""},
        DecodeCase{"Utf16OddTrailingByte", {0x01, 0xFF, 0xFE, 0x41, 0x00, 0x42}, u"AB"},
        DecodeCase{"Utf16Surrogates", {0x01, 0xFF, 0xFE, 0x3D, 0xD8, 0xB5, 0xDC}, u"\U0001F4B5"},
        DecodeCase{"Utf16BigEndian", {0x02, 0x00, 0x41, 0x00, 0x42}, u"AB"},
        DecodeCase{"Utf16BigEndianStopsAtZero", {0x02, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42}, u"A"},
        DecodeCase{"Utf8", {0x03, 0xC3, 0xA9}, u"\u00e9"},
        DecodeCase{"Utf8ThreeAndFourBytes", {0x03, 0xE6, 0x97, 0xA5, 0xF0, 0x9F, 0x92, 0xB5, 0x00, 0x41}, u"\u65e5\U0001F4B5"},
        DecodeCase{"Utf8Malformed", {0x03, 0x41, 0xC3, 0x42, 0xFF}, u"A\uFFFDB\uFFFD"},
        DecodeCase{"EncodingByteOnly", {0x00}, u""},
        DecodeCase{"EmptyPayload", {}, u""},
        DecodeCase{"UnknownEncoding", {0x05, 0x41, 0x42}, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFrames, SetterWritesUtf16WithBomAndTerminator) {
    TID3v2Tag tag;
    tag.AddFrame("TIT2");
    ASSERT_TRUE(tag.SetUnicodeText(0, u"Abc"));
    // One encoding byte, the mark FF FE, three little-endian units and a two-byte terminator: 1 +
    // 2 + 6 + 2 = 11 bytes.
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), (Bytes{0x01, 0xFF, 0xFE, 0x41, 0x00, 0x62, 0x00, 0x63, 0x00, 0x00, 0x00}));
    EXPECT_EQ(tag.Frames[0]->Stream.Position(), 0);
    EXPECT_EQ(tag.GetUnicodeText(0), u"Abc");
    ASSERT_TRUE(tag.SetUnicodeText(0, u""));
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), (Bytes{0x01, 0xFF, 0xFE, 0x00, 0x00}));
    EXPECT_EQ(tag.GetUnicodeText(0), u"");
}

TEST(TextFrames, EmbeddedZeroIsWrittenButReadsBackUpToIt) {
    TID3v2Tag tag;
    const std::u16string text{u'A', u'\0', u'B'};
    ASSERT_TRUE(tag.SetUnicodeText("TIT2", text));
    // Three bytes of encoding and mark, then three units and the terminator at two bytes each.
    EXPECT_EQ(tag.Frames[0]->Stream.Size(), 3 + 2 * 4);
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), u"A");
}

TEST(TextFrames, ByIdentifierAppendsOnceAndRewritesTheFirst) {
    TID3v2Tag tag;
    tag.AddFrame("TPE1");
    ASSERT_TRUE(tag.SetUnicodeText("TIT2", u"one"));
    ASSERT_EQ(tag.FrameCount(), 2);
    EXPECT_EQ(FrameIDToString(tag.Frames[1]->ID), "TIT2");
    tag.AddFrame("TIT2");
    // Index 2 is the second TIT2; giving it its own text shows that the next call by identifier
    // touches only the first.
    tag.SetUnicodeText(2, u"second");
    ASSERT_TRUE(tag.SetUnicodeText("TIT2", u"first"));
    EXPECT_EQ(tag.FrameCount(), 3);
    EXPECT_EQ(tag.GetUnicodeText(1), u"first");
    EXPECT_EQ(tag.GetUnicodeText(2), u"second");
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), u"first");
    // Identifiers are matched by case, so this finds no frame.
    EXPECT_EQ(tag.GetUnicodeText("tit2"), u"");
    EXPECT_EQ(tag.FrameCount(), 3);  // a getter never adds
}

TEST(TextFrames, IndexOutOfRange) {
    TID3v2Tag tag;
    tag.SetUnicodeText("TIT2", u"x");
    EXPECT_EQ(tag.GetUnicodeText(-1), u"");
    EXPECT_EQ(tag.GetUnicodeText(1), u"");
    // Unlike a setter by identifier, one by index never appends a frame.
    EXPECT_FALSE(tag.SetUnicodeText(-1, u"y"));
    EXPECT_FALSE(tag.SetUnicodeText(1, u"y"));
    EXPECT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(tag.GetUnicodeText(0), u"x");
}
