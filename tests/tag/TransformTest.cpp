// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

#include "TagBytes.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// Tests the transformations a frame's payload can go through: unsynchronisation, compression and
// the CRC. Unsynchronisation puts a zero after an FF that could be mistaken for the start of audio
// or that a zero follows, and removal must restore the input exactly. The helpers run the stream
// functions on a copy of the bytes, while later tests work on frames and tags, whose flags record
// which transformations are in force. Those flags decide whether a step is due, so several tests
// set one by hand or repeat a step to see that payload and flag stay in agreement.
Bytes Apply(const Bytes& in) {
    TMemoryStream s(in);
    EXPECT_TRUE(ApplyUnsynchronisationOnStream(s));
    EXPECT_EQ(s.Position(), s.Size());
    return s.Bytes();
}
Bytes Remove(const Bytes& in) {
    TMemoryStream s(in);
    EXPECT_TRUE(RemoveUnsynchronisationOnStream(s));
    return s.Bytes();
}
}  // namespace

struct SchemeCase {
    const char* name;
    Bytes plain;
    Bytes unsynchronised;
    friend void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }
};

class UnsynchronisationScheme : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(UnsynchronisationScheme, AppliesAndRemoves) {
    EXPECT_EQ(Apply(GetParam().plain), GetParam().unsynchronised);
    EXPECT_EQ(Remove(GetParam().unsynchronised), GetParam().plain);
}

// A following byte needs a zero before it when its top three bits are set, as in E0, or when it is
// 00 itself, since removal would otherwise drop a real zero. 1F has those bits clear and stays. An
// FF at the very end has no partner and gets nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsynchronisationScheme,
    ::testing::Values(SchemeCase{"FalseSync", {0xFF, 0xE0}, {0xFF, 0x00, 0xE0}},
                      SchemeCase{"FollowedByZero", {0xFF, 0x00}, {0xFF, 0x00, 0x00}},
                      SchemeCase{"NoSync", {0xFF, 0x1F}, {0xFF, 0x1F}},
                      SchemeCase{"RunOfFF", {0xFF, 0xFF, 0xFF}, {0xFF, 0x00, 0xFF, 0x00, 0xFF}},
                      SchemeCase{"TrailingFF", {0x41, 0xFF}, {0x41, 0xFF}},
                      SchemeCase{"ZeroBeforeFF", {0x00, 0xFF}, {0x00, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnsynchronisationScheme, RemovalLooksAtTheInputOnly) {
    // Only the first zero goes. If removal looked at its own output, the second zero would again
    // stand behind an FF and be lost as well.
    EXPECT_EQ(Remove({0xFF, 0x00, 0x00}), (Bytes{0xFF, 0x00}));
    EXPECT_EQ(Remove({0xFF, 0x00, 0xFF, 0x00}), (Bytes{0xFF, 0xFF}));
}

class SchemeBlocks : public ::testing::TestWithParam<size_t> {};

// An FF on the last byte of a block and its partner at the start of the next one.
TEST_P(SchemeBlocks, RoundTripAcrossBlockBoundaries) {
    const size_t boundary = GetParam();
    // A fixed seed makes the data the same in each run.
    std::mt19937 random(static_cast<unsigned>(boundary));
    // The three spare bytes leave room for the write at 2 * boundary below.
    Bytes data(boundary * 2 + 3);
    // About a third each of FF, 00 and E7, so nearly any FF has a neighbour that needs the scheme.
    for (auto& b : data) b = (random() % 3 == 0) ? 0xFF : static_cast<uint8_t>(random() % 2 ? 0x00 : 0xE7);
    // The second pass overwrites the zero of the first, which leaves FF FF 00 around the first
    // boundary. The last position puts the pair FF 00 across the second one.
    for (size_t at : {boundary - 1, boundary, 2 * boundary - 1}) {
        data[at] = 0xFF;
        data[at + 1] = 0x00;
    }
    const Bytes applied = Apply(data);
    for (size_t i = 1; i < applied.size(); ++i)
        ASSERT_FALSE(applied[i - 1] == 0xFF && (applied[i] & 0xE0) == 0xE0) << "false sync at " << i;
    EXPECT_EQ(Remove(applied), data);
    // The scheme functions read only the count they are given.
    TMemoryStream source(data), dest;
    ASSERT_TRUE(ApplyUnsynchronisationScheme(source, dest, static_cast<int32_t>(boundary)));
    // The count ends on the FF at boundary - 1, so the last byte read has no partner and must come
    // back unchanged.
    EXPECT_EQ(Remove(dest.Bytes()), Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(boundary)));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, SchemeBlocks, ::testing::Values(30720, 61440),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST(Unsynchronisation, ApplyingToAllFramesTwiceChangesNothing) {
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    tag.SetUnicodeText("TIT2", u"\u00ff\u00ff");
    ASSERT_TRUE(tag.ApplyUnsynchronisationOnAllFrames());
    // The payload 01 FF FE FF 00 FF 00 00 00 grows from 9 to 12 bytes, the byte order mark being a
    // false sync too. Without the check of the frame's flag a second pass would insert more zeros.
    const Bytes once = tag.Frames[0]->Stream.Bytes();
    ASSERT_TRUE(tag.ApplyUnsynchronisationOnAllFrames());
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), once);
    EXPECT_TRUE(tag.Unsynchronised);
    ASSERT_TRUE(tag.RemoveUnsynchronisationOnAllFrames());
    EXPECT_EQ(tag.GetUnicodeText(0), u"\u00ff\u00ff");
    EXPECT_FALSE(tag.Unsynchronised);
}

// Kept on purpose: a version 2.3 frame flagged unsynchronised is decoded even when the header's
// flag is clear, so no payload stays transformed once the tag reads as plain.
TEST(Unsynchronisation, Version3FrameFlaggedAloneIsDecoded) {
    TID3v2Tag tag;
    tag.MajorVersion = 3;
    tag.SetUnicodeText("TIT2", u"\u00ff\u00ff");
    // Called on the frame and not on the tag, so the tag's own flag stays clear.
    ASSERT_TRUE(tag.Frames[0]->ApplyUnsynchronisation());
    ASSERT_FALSE(tag.Unsynchronised);
    ASSERT_TRUE(tag.RemoveUnsynchronisationOnAllFrames());
    EXPECT_FALSE(tag.Frames[0]->Unsynchronised);
    EXPECT_EQ(tag.GetUnicodeText(0), u"\u00ff\u00ff");
}

TEST(Compression, AbcRoundTrip) {
    TID3v2Frame frame;
    // An empty payload is not compressed.
    EXPECT_FALSE(frame.Compress());
    frame.Stream.Assign(Ascii("abc"));
    ASSERT_TRUE(frame.Compress());
    EXPECT_TRUE(frame.Compressed);
    EXPECT_TRUE(frame.DataLengthIndicator);
    // The indicator holds the size before compression.
    EXPECT_EQ(frame.DataLengthIndicatorValue, 3u);
    EXPECT_EQ(frame.Stream.Bytes()[0], 0x78);
    EXPECT_EQ(frame.Stream.Bytes()[1], 0xDA);  // level 9
    ASSERT_TRUE(frame.DeCompress());
    EXPECT_EQ(frame.Stream.Bytes(), Ascii("abc"));
    EXPECT_FALSE(frame.Compressed);
    EXPECT_FALSE(frame.DataLengthIndicator);
}

TEST(Compression, ShortOrForeignPayloadsStayAsTheyAre) {
    TID3v2Frame frame;
    frame.Stream.Assign({0x78, 0xDA, 0x01, 0x02});
    EXPECT_FALSE(frame.DeCompress());
    frame.Stream.Assign({1, 2, 3, 4, 5});
    // The flag is set by hand, so the refusal has to come from the bytes, which are no zlib
    // stream.
    frame.Compressed = true;
    EXPECT_FALSE(frame.DeCompress());
    EXPECT_EQ(frame.Stream.Bytes(), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_TRUE(frame.Compressed);
    // A stream cut short is no stream.
    TID3v2Frame big;
    big.Stream.Assign(Bytes(100000, 7));
    ASSERT_TRUE(big.Compress());
    Bytes cut = big.Stream.Bytes();
    // A zlib stream ends in a four-byte checksum, so this takes the checksum and the last two
    // bytes of the deflate data.
    cut.resize(cut.size() - 6);
    big.Stream.Assign(cut);
    EXPECT_FALSE(big.DeCompress());
    EXPECT_EQ(big.Stream.Bytes(), cut);
}

TEST(Compression, LargeRandomPayloadRoundTripsAndUnsynchronisedFramesStackCorrectly) {
    std::mt19937 random(7);
    Bytes data(200000);
    // At least a quarter of the bytes are FF, which gives the scheme plenty to insert.
    for (auto& b : data) b = static_cast<uint8_t>(random() % 4 == 0 ? 0xFF : random());
    TID3v2Frame frame;
    frame.Stream.Assign(data);
    ASSERT_TRUE(frame.ApplyUnsynchronisation());
    // Compression works on the plain payload; the result is plain compressed bytes.
    ASSERT_TRUE(frame.Compress());
    EXPECT_FALSE(frame.Unsynchronised);
    // The size is that of the plain data, not of the longer unsynchronised form the frame held
    // when Compress() was called.
    EXPECT_EQ(frame.DataLengthIndicatorValue, data.size());
    // The scheme now lies over the compressed bytes, so DeCompress() has to take it off before it
    // inflates.
    ASSERT_TRUE(frame.ApplyUnsynchronisation());
    ASSERT_TRUE(frame.DeCompress());
    EXPECT_EQ(frame.Stream.Bytes(), data);
    EXPECT_FALSE(frame.Unsynchronised);
}

// A few hundred kilobytes that inflate beyond what any frame can hold are refused, not unpacked.
TEST(Compression, DecompressionStopsAtTheLargestFramePayload) {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    const Bytes zeros(1 << 20, 0);
    Bytes packed(1 << 20);
    size_t used = 0;
    // Chunks 0 to 256 make 257 MB of zeros, more than the 28 bits of a four-byte sync-safe size
    // can express.
    for (int chunk = 0; chunk <= 256; ++chunk) {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        const int flush = chunk == 256 ? Z_FINISH : Z_NO_FLUSH;
        // Runs until the chunk is consumed and, on the last chunk, for as long as deflate() fills
        // the output space and may have more to deliver.
        do {
            if (packed.size() - used < 65536) packed.resize(packed.size() * 2);
            // Set anew in each pass, because resize() may have moved the buffer.
            z.next_out = packed.data() + used;
            z.avail_out = static_cast<uInt>(packed.size() - used);
            deflate(&z, flush);
            used = packed.size() - z.avail_out;
        } while (z.avail_in > 0 || (flush == Z_FINISH && z.avail_out == 0));
    }
    deflateEnd(&z);
    packed.resize(used);
    TID3v2Frame frame;
    frame.Stream.Assign(packed);
    frame.Compressed = true;
    EXPECT_FALSE(frame.DeCompress());
    // The refused frame keeps its packed bytes and its flag, so nothing is lost.
    EXPECT_EQ(frame.Stream.Size(), static_cast<int64_t>(used));
    EXPECT_TRUE(frame.Compressed);
}

// A frame inflates to at most 16 times its compressed size (1 MB at least; a waveform frame, which
// packs far better when the audio is quiet, 4 MB), and never to more than it announces it holds.
TEST(Compression, InflationIsBoundedByTheFrameKindAndItsSize) {
    struct Case {
        const char* id;
        size_t plain;
        uint32_t announced;  // 0: no data length given
        bool inflates;
    };
    // Zeros pack so tightly that 16 times the packed size stays below the minimum, and the minimum
    // decides: 900 KB fits into 1 MB and 4 MB does not; for SESC 3 MB fits into 4 MB and 5 MB does
    // not. The fifth case is refused for announcing 200 MB, although it holds only 1000 bytes.
    for (const Case& c : {Case{"TXXX", 900 << 10, 0, true}, Case{"TXXX", 4 << 20, 0, false},
                          Case{"SESC", 3 << 20, 0, true}, Case{"SESC", 5 << 20, 0, false},
                          Case{"TXXX", 1000, 200u << 20, false}, Case{"TXXX", 1000, 1000, true}}) {
        SCOPED_TRACE(std::string(c.id) + " of " + std::to_string(c.plain) + " bytes");
        TID3v2Frame frame;
        std::copy(c.id, c.id + 4, frame.ID.begin());
        frame.Stream.Assign(Bytes(c.plain, 0));
        ASSERT_TRUE(frame.Compress());
        const int64_t packed = frame.Stream.Size();
        // Compress() has just recorded the true size; the case replaces it, and 0 clears the
        // indicator altogether.
        frame.DataLengthIndicator = c.announced != 0;
        frame.DataLengthIndicatorValue = c.announced;
        EXPECT_EQ(frame.DeCompress(), c.inflates);
        EXPECT_EQ(frame.Stream.Size(), c.inflates ? static_cast<int64_t>(c.plain) : packed);
    }
}

TEST(Crc, OfAbcAndOfNothing) {
    TMemoryStream abc(Ascii("abc"));
    // Starts at a wrong value to show that the call sets it rather than adding to it.
    uint32_t crc = 1;
    EXPECT_TRUE(CalculateStreamCRC32(abc, crc));
    EXPECT_EQ(crc, 0x352441C2u);
    TMemoryStream empty;
    EXPECT_FALSE(CalculateStreamCRC32(empty, crc));
    // An empty stream counts as a failure, yet the result is still reset to 0.
    EXPECT_EQ(crc, 0u);
    // CalcCRC32() works on the raw register: the caller starts it at all ones and inverts it at
    // the end, so data can be fed in pieces.
    uint32_t running = 0xFFFFFFFF;
    CalcCRC32(reinterpret_cast<const uint8_t*>("ab"), 2, running);
    CalcCRC32(reinterpret_cast<const uint8_t*>("c"), 1, running);
    EXPECT_EQ(~running, 0x352441C2u);
}

TEST(Crc, TagCrcCoversThePlainFramesAndKeepsTheTagUnsynchronised) {
    TID3v2Tag tag;
    tag.SetUnicodeText("TIT2", u"\u00ff");
    // No valid identifier, so the expected CRC covers the first frame alone.
    tag.AddFrame("bad!");
    tag.Frames[1]->Stream.Assign(Ascii("skip"));
    TMemoryStream expected(Frame(3, "TIT2", tag.Frames[0]->Stream.Bytes()));
    uint32_t plainCrc = 0;
    ASSERT_TRUE(CalculateStreamCRC32(expected, plainCrc));
    EXPECT_EQ(tag.CalculateTagCRC32(), plainCrc);
    ASSERT_TRUE(tag.ApplyUnsynchronisationOnAllFrames());
    const Bytes unsynchronised = tag.Frames[0]->Stream.Bytes();
    // The CRC is taken over the plain frames, so it does not change with the scheme, and the
    // payload checked below is still the unsynchronised one.
    EXPECT_EQ(tag.CalculateTagCRC32(), plainCrc);
    EXPECT_TRUE(tag.Unsynchronised);
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), unsynchronised);
}
