// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "FrameFixture.h"

using namespace tagwell;
using namespace tagtest;

TEST(BitRateFrame, WritesDoubleAndTwoZeroBytes) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetSEBR("SEBR", 128.0));
    // The double is stored with its lowest byte first, so the 60 40 of 128.0 comes last. The two
    // zero bytes bring the payload to ten, the length of the extended form.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x40, 0x00, 0x00}));
    EXPECT_EQ(tag.GetSEBR("SEBR"), 128.0);
    EXPECT_EQ(tag.GetSEBRString(0), u"");
    // Asking for an absent identifier gives 0.0 and must not create a frame, as the count below
    // confirms.
    EXPECT_EQ(tag.GetSEBR("SEBX"), 0.0);
    EXPECT_EQ(tag.FrameCount(), 1);
}

struct BitRateCase {
    const char* name;
    Bytes payload;
    double value;
    // GoogleTest finds this function through the argument type and prints the case name in place
    // of the raw bytes of the struct.
    friend void PrintTo(const BitRateCase& c, std::ostream* os) { *os << c.name; }
};

class BitRateDecoding : public ::testing::TestWithParam<BitRateCase> {};

TEST_P(BitRateDecoding, ReadsEitherForm) {
    OneFrame f("SEBR", GetParam().payload);
    EXPECT_EQ(f.tag.GetSEBR(0), GetParam().value);
}

// A payload of eight bytes, or of ten ending in two zeros, is read as a double; the other ten-byte
// cases are extended. For 192.75 the exponent 0x4006 less 16383 is 7, and the mantissa C0C0 stands
// for 1.505859375, which times 128 gives the value. In the negative case 0xBFFE is the sign bit
// plus 0x3FFE, so the exponent is -1.
INSTANTIATE_TEST_SUITE_P(
    Payloads, BitRateDecoding,
    ::testing::Values(
        BitRateCase{"Double", {0, 0, 0, 0, 0, 0x80, 0x66, 0x40, 0, 0}, 180.0},
        BitRateCase{"DoubleWithoutPadding", {0, 0, 0, 0, 0, 0, 0x60, 0x40}, 128.0},
        // x87 extended precision: 64-bit mantissa with explicit integer bit, exponent, sign.
        BitRateCase{"Extended128", {0, 0, 0, 0, 0, 0, 0, 0x80, 0x06, 0x40}, 128.0},
        BitRateCase{"Extended192_75", {0, 0, 0, 0, 0, 0, 0xC0, 0xC0, 0x06, 0x40}, 192.75},
        BitRateCase{"ExtendedNegativeHalf", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0xBF}, -0.5},
        BitRateCase{"ExtendedOne", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
        BitRateCase{"ExtendedInfinity", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, std::numeric_limits<double>::infinity()},
        BitRateCase{"Empty", {}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitRateFrame, ReadsWhatTheExtendedTypeOfThisMachineHolds) {
    // A 64-bit mantissa identifies the x87 type. On other machines the bytes copied below would
    // have a different layout.
    if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "long double is not the x87 type here";
    for (const long double value : {44100.0L, 317.123456789L, 1.0e-300L, 123456789012.5L}) {
        // The type may occupy more than ten bytes in memory, but only the first ten carry the
        // value, so the buffer is filled at full size and then cut.
        Bytes payload(sizeof(long double), 0);
        std::memcpy(payload.data(), &value, sizeof value);
        payload.resize(10);
        OneFrame f("SEBR", payload);
        // Decoding must round exactly as the compiler's own conversion does, which matters for
        // values such as 317.123456789 that a double cannot hold exactly.
        EXPECT_EQ(f.tag.GetSEBR(0), static_cast<double>(value));
    }
}

TEST(BitRateFrame, TextAfterTheNumber) {
    OneFrame f("SEBR", {0, 0, 0, 0, 0, 0, 0x60, 0x40, 0, 0, 'V', 'B', 'R', 0x00, 0xE9});
    // Text starts at byte 10 and is Latin-1, so 0xE9 becomes U+00E9. A zero byte inside it is
    // kept, which is why the expected string needs an explicit length of 5.
    EXPECT_EQ(f.tag.GetSEBRString(0), std::u16string(u"VBR\0\u00e9", 5));
    EXPECT_EQ(f.tag.GetSEBR(0), 128.0);
    EXPECT_EQ(f.tag.GetSEBRString(1), u"");
}

TEST(SefcFrame, SignedDecimalText) {
    TID3v2Tag tag;
    tag.AddFrame("SEFC");
    ASSERT_TRUE(tag.SetSEFC(0, 42));
    // A zero encoding byte comes first, then the digits as characters.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x34, 0x32}));
    EXPECT_EQ(tag.GetSEFC(0), 42);
    ASSERT_TRUE(tag.SetSEFC(0, -7));
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x00, 0x2D, 0x37}));
    EXPECT_EQ(tag.GetSEFC(0), -7);
    // One value beyond 32 bits and both ends of the 64-bit range must survive the trip through
    // text.
    for (const int64_t big : {int64_t{5'000'000'000}, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
        ASSERT_TRUE(tag.SetSEFC(0, big));
        EXPECT_EQ(tag.GetSEFC(0), big);
    }
    // A non-zero encoding byte gives -1, as do an empty payload and a missing frame. Text that is
    // not a number, or is too large for 64 bits, gives 0 instead.
    SetPayload(tag, 0, {0x01, '4', '2'});
    EXPECT_EQ(tag.GetSEFC(0), -1);
    SetPayload(tag, 0, {0x00, 'x'});
    EXPECT_EQ(tag.GetSEFC(0), 0);
    SetPayload(tag, 0, Concat({{0x00}, Ascii("99999999999999999999")}));
    EXPECT_EQ(tag.GetSEFC(0), 0);
    SetPayload(tag, 0, {0x00, '1', '2', 0x00, '3'});
    // Parsing ends at the zero byte, so the '3' after it does not count.
    EXPECT_EQ(tag.GetSEFC(0), 12);
    SetPayload(tag, 0, {});
    EXPECT_EQ(tag.GetSEFC(0), -1);
    EXPECT_EQ(tag.GetSEFC(1), -1);
    EXPECT_FALSE(tag.SetSEFC(1, 1));
}

TEST(AlbumColorFrame, TwoLittleEndianColours) {
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetAlbumColors("SEAC", 1, 258));
    // 258 is 0x0102, so its lowest byte 02 is written first.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00}));
    uint32_t title = 0, text = 0;
    EXPECT_TRUE(tag.GetAlbumColors("SEAC", title, text));
    EXPECT_EQ(title, 1u);
    EXPECT_EQ(text, 258u);

    // The marker value shows that a failed lookup leaves both outputs as the caller set them.
    title = text = 0xAABBCCDD;
    EXPECT_FALSE(tag.GetAlbumColors("SEAX", title, text));
    EXPECT_EQ(title, 0xAABBCCDDu);
    EXPECT_EQ(text, 0xAABBCCDDu);
    EXPECT_EQ(tag.FrameCount(), 1);

    // A short payload changes only the bytes it holds.
    SetPayload(tag, 0, {0x11, 0x22, 0x33, 0x44, 0x55});
    EXPECT_TRUE(tag.GetAlbumColors(0, title, text));
    EXPECT_EQ(title, 0x44332211u);
    // The fifth byte replaces only the lowest byte of the text colour, so 0xAABBCCDD becomes
    // 0xAABBCC55.
    EXPECT_EQ(text, 0xAABBCC55u);
    SetPayload(tag, 0, {});
    EXPECT_FALSE(tag.GetAlbumColors(0, title, text));
}

// Every getter on every prefix of well-formed payloads: nothing reads past a payload's end (the
// sanitizer build checks) and nothing throws.
TEST(TruncatedPayloads, EveryGetterOnEveryPrefix) {
    TID3v2Tag source;
    TMemoryStream image(Bytes{1, 2, 3, 4, 5});
    source.SetUnicodeComment("COMM", u"comment text", TLanguageID{'e', 'n', 'g'}, u"desc");
    source.SetUnicodeURL("WXXX", "http://example.com/", u"home");
    source.SetUnicodeCoverPictureFromStream("APIC", u"cover", image, "image/png", 3);
    source.SetRecordingTime("TDRC", 40000.5);
    source.SetPlayCount("PCNT", 77);
    source.SetSEBR("SEBR", 320.0);
    source.AddFrame("SEFC");
    // AddFrame appends, so the frame just added has the index FrameCount() - 1.
    source.SetSEFC(source.FrameCount() - 1, -1234567);
    source.SetAlbumColors("SEAC", 7, 9);
    for (int32_t i = 0; i < source.FrameCount(); ++i) {
        const Bytes full = PayloadOf(source, i);
        // Values 0 to 3 overwrite the first byte, which is the encoding in text-like frames. The
        // fifth pass, 4, keeps the byte that was written.
        for (uint8_t encoding = 0; encoding < 5; ++encoding) {
            // The limit is inclusive, so both the empty payload and the complete one are tried.
            for (size_t n = 0; n <= full.size(); ++n) {
                Bytes payload(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
                if (!payload.empty()) payload[0] = encoding == 4 ? payload[0] : encoding;
                TID3v2Tag tag;
                // The getters are called by index, so each one also meets payloads written for the
                // other kinds of frame.
                tag.AddFrame("XXXX");
                tag.Frames[0]->Stream.Assign(std::move(payload));
                TLanguageID language;
                std::u16string description;
                std::string mime;
                int32_t type = 0;
                uint32_t a = 0, b = 0;
                TMemoryStream picture;
                tag.GetUnicodeText(0);
                tag.GetUnicodeContent(0, language, description);
                tag.GetUnicodeURL(0, description);
                tag.GetUnicodeCoverPictureStream(0, picture, mime, description, type);
                // The picture can never be longer than the payload it was cut from. The other
                // results are ignored, since these calls only have to return.
                EXPECT_LE(picture.Size(), static_cast<int64_t>(n));
                tag.GetRecordingTime(0);
                tag.GetPlayCount(0);
                tag.GetSEBR(0);
                tag.GetSEBRString(0);
                tag.GetSEFC(0);
                tag.GetAlbumColors(0, a, b);
            }
        }
    }
}
