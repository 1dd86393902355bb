// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "FrameFixture.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// Checks the accessors for language, description and text (COMM, USLT) and for description and URL
// (WXXX) in both directions. Setter tests compare the stored payload byte for byte and then read
// it back through the getter; the parameterised tests put hand-written payloads into a OneFrame
// and compare what the getters make of them, damaged input included. The getters hand back
// language and description through reference arguments, so several tests fill these with stale
// values first: a getter that left them untouched would fail.
const TLanguageID eng{'e', 'n', 'g'};
}

TEST(ContentFrames, CommentLayoutAndRoundTrip) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetUnicodeComment("COMM", u"Hello", eng, u""));
    // 22 bytes: encoding 01, "eng", then the empty description as a mark FF FE and its terminator
    // 00 00, then a second mark, five little-endian units and the closing 00 00.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x01, 0x65, 0x6E, 0x67, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xFE, 0x48, 0x00,
                                       0x65, 0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F, 0x00, 0x00, 0x00}));
    // The setter has to leave the stream at its start, not behind the last byte it wrote.
    EXPECT_EQ(tag.Frames[0]->Stream.Position(), 0);
    TLanguageID language{};
    std::u16string description = u"stale";
    EXPECT_EQ(tag.GetUnicodeComment("COMM", language, description), u"Hello");
    EXPECT_EQ(language, eng);
    EXPECT_EQ(description, u"");

    // Writing by index overwrites frame 0 although its identifier is COMM. The text holds U+263A,
    // which Latin-1 cannot express.
    ASSERT_TRUE(tag.SetUnicodeLyrics(0, u"H\u00e9\u263a", eng, u"ab"));
    // The first 14 bytes reach just past the text's mark: 1 encoding, 3 language, 2 mark, 4 for
    // "ab", 2 terminator, 2 mark.
    EXPECT_EQ(Bytes(PayloadOf(tag, 0).begin(), PayloadOf(tag, 0).begin() + 14),
              (Bytes{0x01, 0x65, 0x6E, 0x67, 0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00, 0x00, 0x00, 0xFF, 0xFE}));
    EXPECT_EQ(tag.GetUnicodeLyrics(0, language, description), u"H\u00e9\u263a");
    EXPECT_EQ(description, u"ab");
}

TEST(ContentFrames, SetterKeepsUnsynchronisationFlagTrueToThePayload) {
    OneFrame f("COMM", {0x01});
    // The new payload is stored plain. Were the flag to survive, a reader would undo an
    // unsynchronisation that was never applied to these bytes.
    f.tag.Frames[0]->Unsynchronised = true;
    ASSERT_TRUE(f.tag.SetUnicodeContent(0, u"x", eng, u""));
    EXPECT_FALSE(f.tag.Frames[0]->Unsynchronised);
}

struct ContentCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only characters GoogleTest accepts there.
    const char* name;
    Bytes payload;
    std::u16string text;
    std::u16string description;
    TLanguageID language;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a
    // raw dump of the struct.
    friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
};

class ContentDecoding : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentDecoding, ReadsLanguageDescriptionAndText) {
    OneFrame f("COMM", GetParam().payload);
    TLanguageID language{'x', 'x', 'x'};
    std::u16string description = u"stale";
    EXPECT_EQ(f.tag.GetUnicodeContent(0, language, description), GetParam().text);
    EXPECT_EQ(description, GetParam().description);
    EXPECT_EQ(language, GetParam().language);
}

// An unmarked description under encoding 01 is read as little-endian: 'a' 00 'b' 00 gives "ab".
// Before the text, bytes are skipped up to FF FE, so FF 41 07 vanishes, while a text with only the
// mark FE FF comes back empty. Text stops at its terminator, which drops the 'z' of the Utf8 case.
// Cut payloads yield what was there: a lone last 'b' still counts as a unit, and "en" gives a
// language whose third byte is 0.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ContentDecoding,
    ::testing::Values(
        // The form earlier versions of the library wrote: no byte-order mark before the description.
        ContentCase{"DescriptionWithoutMark",
                    {0x01, 'e', 'n', 'g', 'a', 0x00, 'b', 0x00, 0x00, 0x00, 0xFF, 0xFE, 'x', 0x00}, u"x", u"ab", eng},
        ContentCase{"Latin1", {0x00, 'e', 'n', 'g', 'd', 0x00, 't', 'e', 'x', 't'}, u"text", u"d", eng},
        ContentCase{"Utf16BigEndianMarkOnTextIsRefused",
                    {0x01, 'e', 'n', 'g', 0x00, 0x00, 0xFE, 0xFF, 0x00, 0x48}, u"", u"", eng},
        // A description with its own byte-order mark, as standard writers put it: the mark is
        // not part of the description.
        ContentCase{"DescriptionWithMark",
                    {0x01, 'e', 'n', 'g', 0xFF, 0xFE, 'd', 0x00, 0x00, 0x00, 0xFF, 0xFE, 'x', 0x00, 0x00, 0x00},
                    u"x", u"d", eng},
        ContentCase{"DescriptionWithBigEndianMark",
                    {0x01, 'e', 'n', 'g', 0xFE, 0xFF, 0x00, 'd', 0x00, 0x00, 0xFF, 0xFE, 'x', 0x00}, u"x", u"d", eng},
        ContentCase{"JunkBeforeTheTextMark",
                    {0x01, 'e', 'n', 'g', 0x00, 0x00, 0xFF, 0x41, 0x07, 0xFF, 0xFE, 'y', 0x00}, u"y", u"", eng},
        ContentCase{"Utf16BigEndian", {0x02, 'e', 'n', 'g', 0x00, 'd', 0x00, 0x00, 0x00, 'x'}, u"x", u"d", eng},
        ContentCase{"Utf8", {0x03, 'd', 'e', 'u', 0xC3, 0xA4, 0x00, 0xC3, 0xB6, 0x00, 'z'}, u"\u00f6", u"\u00e4",
                    TLanguageID{'d', 'e', 'u'}},
        ContentCase{"UnknownEncodingKeepsLanguage", {0x09, 'e', 'n', 'g', 'd', 0x00, 'x'}, u"", u"", eng},
        ContentCase{"EndsInsideLanguage", {0x00, 'e', 'n'}, u"", u"", TLanguageID{'e', 'n', 0}},
        ContentCase{"EndsInsideDescription", {0x01, 'e', 'n', 'g', 'a', 0x00, 'b'}, u"", u"ab", eng},
        ContentCase{"EndsInsideTextMark", {0x01, 'e', 'n', 'g', 0x00, 0x00, 0xFF}, u"", u"", eng},
        ContentCase{"Empty", {}, u"", u"", TLanguageID{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentFrames, ByIdentifierReadsAndOverwritesOnlyTheFirst) {
    TID3v2Tag tag;
    tag.AddFrame("COMM");
    tag.AddFrame("COMM");
    tag.SetUnicodeComment(0, u"Hallo", TLanguageID{'d', 'e', 'u'}, u"");
    tag.SetUnicodeComment(1, u"Hello", eng, u"");
    TLanguageID language{};
    std::u16string description;
    EXPECT_EQ(tag.GetUnicodeComment("COMM", language, description), u"Hallo");
    // With a COMM frame present, setting by identifier reuses the first one; in an empty tag the
    // same call adds a frame.
    ASSERT_TRUE(tag.SetUnicodeComment("COMM", u"Hi", eng, u"d"));
    EXPECT_EQ(tag.FrameCount(), 2);
    EXPECT_EQ(tag.GetUnicodeComment(0, language, description), u"Hi");
    EXPECT_EQ(language, eng);
    EXPECT_EQ(tag.GetUnicodeComment(1, language, description), u"Hello");

    language = eng;
    description = u"stale";
    // For an absent frame the getter clears both outputs, and it must not add the frame it looked
    // for.
    EXPECT_EQ(tag.GetUnicodeLyrics("USLT", language, description), u"");
    EXPECT_EQ(language, TLanguageID{});
    EXPECT_EQ(description, u"");
    EXPECT_EQ(tag.FrameCount(), 2);
    // Index 2 is one past the last of two frames; neither it nor -1 may append.
    EXPECT_FALSE(tag.SetUnicodeLyrics(2, u"x", eng, u""));
    EXPECT_FALSE(tag.SetUnicodeLyrics(-1, u"x", eng, u""));
    EXPECT_EQ(tag.FrameCount(), 2);
}

TEST(UrlFrames, LayoutAndRoundTrip) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetUnicodeURL("WXXX", "u/v", u"ab"));
    // Only the description is UTF-16. The URL follows its 00 00 as single bytes, with no mark and
    // no terminator.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x01, 0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00, 0x00, 0x00, 0x75, 0x2F, 0x76}));
    std::u16string description;
    EXPECT_EQ(tag.GetUnicodeURL("WXXX", description), "u/v");
    EXPECT_EQ(description, u"ab");
    ASSERT_TRUE(tag.SetUnicodeURL(0, "http://x", u""));
    // An empty description still takes its mark and terminator, five bytes with the encoding.
    EXPECT_EQ(Bytes(PayloadOf(tag, 0).begin(), PayloadOf(tag, 0).begin() + 5), (Bytes{0x01, 0xFF, 0xFE, 0x00, 0x00}));
    EXPECT_EQ(tag.GetUnicodeURL(0, description), "http://x");
    EXPECT_EQ(description, u"");
    description = u"stale";
    EXPECT_EQ(tag.GetUnicodeURL("WOAR", description), "");
    EXPECT_EQ(description, u"");
    EXPECT_EQ(tag.FrameCount(), 1);
}

struct UrlCase {
    const char* name;
    Bytes payload;
    std::string url;
    std::u16string description;
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class UrlDecoding : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlDecoding, ReadsDescriptionAndUrl) {
    OneFrame f("WXXX", GetParam().payload);
    std::u16string description;
    EXPECT_EQ(f.tag.GetUnicodeURL(0, description), GetParam().url);
    EXPECT_EQ(description, GetParam().description);
}

// The first byte is taken as the encoding whatever it is, so a plain "http" loses its 'h' and
// yields "ttp" with no description. Without a terminator the whole rest is description, an odd
// last byte included, and the URL is empty. A 00 ends the URL, hence the dropped 'x' in Latin1.
INSTANTIATE_TEST_SUITE_P(
    Payloads, UrlDecoding,
    ::testing::Values(UrlCase{"Latin1", {0x00, 'd', 0x00, 'u', 'r', 'l', 0x00, 'x'}, "url", u"d"},
                      UrlCase{"Utf16BigEndian", {0x02, 0x00, 'd', 0x00, 0x00, 'u', 'r', 'l'}, "url", u"d"},
                      UrlCase{"Utf16WithoutMark", {0x01, 'd', 0x00, 0x00, 0x00, 'u'}, "u", u"d"},
                      UrlCase{"Utf16WithMark", {0x01, 0xFF, 0xFE, 'd', 0x00, 0x00, 0x00, 'u'}, "u", u"d"},
                      UrlCase{"PlainUrlFrame", {'h', 't', 't', 'p'}, "ttp", u""},
                      UrlCase{"NoTerminator", {0x01, 'd', 0x00, 'e'}, "", u"de"},
                      UrlCase{"Empty", {}, "", u""}),
    [](const auto& info) { return std::string(info.param.name); });
