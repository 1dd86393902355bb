// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "TagBytes.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// What one read returned. The 99s are values that no case expects, so an output that was never set
// shows up as a mismatch.
struct Read {
    TID3v2SampleCache cache;
    uint8_t version = 99;
    int32_t channels = 99;
};

// Puts the payload into the frame as it is, without SetSampleCache, so that layouts the writer
// does not produce can be read as well.
Read ReadPayload(const Bytes& payload, bool force = false) {
    TID3v2Tag tag;
    tag.AddFrame("SESC");
    tag.Frames[0]->Stream.Assign(payload);
    Read r;
    r.cache = tag.GetSampleCache(0, force, r.version, r.channels);
    return r;
}
}  // namespace

TEST(SampleCache, WrittenCompressedAndReadBack) {
    TID3v2Tag tag;
    const int32_t index = tag.AddFrame("SESC");
    ASSERT_TRUE(tag.SetSampleCache(index, {0x0A, 0x0B}, 2));
    TID3v2Frame& f = *tag.Frames[0];
    EXPECT_TRUE(f.Compressed);
    // The indicator holds the length before compression: 4 marker bytes, 1 version byte, 4 for the
    // header size, 4 for the channel count and 2 of cache make 15.
    EXPECT_EQ(f.DataLengthIndicatorValue, 15u);
    // Decompresses a copy, so the frame in the tag is still compressed when GetSampleCache reads
    // it below.
    TID3v2Frame copy;
    copy.Stream.Assign(f.Stream.Bytes());
    ASSERT_TRUE(copy.DeCompress());
    // Both numbers are little-endian: a header size of 4, which covers just the channel count,
    // then 2 channels.
    EXPECT_EQ(copy.Stream.Bytes(), (Bytes{0x55, 0x55, 0x55, 0x55, 0x02, 0x04, 0, 0, 0, 0x02, 0, 0, 0, 0x0A, 0x0B}));
    uint8_t version = 0;
    int32_t channels = 0;
    EXPECT_EQ(tag.GetSampleCache(index, false, version, channels), (TID3v2SampleCache{0x0A, 0x0B}));
    EXPECT_EQ(version, 2);
    EXPECT_EQ(channels, 2);
    // Reading is not free of side effects: GetSampleCache leaves the frame in the tag
    // decompressed.
    EXPECT_FALSE(f.Compressed);
}

TEST(SampleCache, EmptyCacheKeepsItsChannelCount) {
    TID3v2Tag tag;
    tag.AddFrame("SESC");
    ASSERT_TRUE(tag.SetSampleCache(0, {}, 1));
    uint8_t version = 0;
    int32_t channels = 0;
    // An empty result is also what a bad index gives, so the version and channel count have to
    // show that the frame was really read.
    EXPECT_TRUE(tag.GetSampleCache(0, false, version, channels).empty());
    EXPECT_EQ(version, 2);
    EXPECT_EQ(channels, 1);
}

// A raw payload with the force argument, and the cache, version and channel count that reading it
// must give.
struct LayoutCase {
    const char* name;
    Bytes payload;
    bool force;
    TID3v2SampleCache cache;
    uint8_t version;
    int32_t channels;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class SampleCacheLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SampleCacheLayouts, ReadsTheCacheBytes) {
    const auto& c = GetParam();
    const Read r = ReadPayload(c.payload, c.force);
    EXPECT_EQ(r.cache, c.cache);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.channels, c.channels);
}

// The cache starts at 9 + header size: a size of 8 puts it at offset 17, past four unknown bytes.
// A size of 3 is too small for a channel count, so 2 channels are assumed and the cache starts at
// offset 9. A size of 255 points beyond the 14 bytes, which leaves the cache empty but still gives
// the 6 channels.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SampleCacheLayouts,
    ::testing::Values(
        LayoutCase{"Unmarked", {0xAA, 0xBB, 0xCC, 0xDD, 0xEE}, true, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE}, 1, 2},
        LayoutCase{"ShorterThanTheMarker", {0x55, 0x55}, false, {0x55, 0x55}, 1, 2},
        LayoutCase{"MarkedVersion1", {0x55, 0x55, 0x55, 0x55, 0x01, 0, 0, 0, 0, 0x7F}, false, {0x7F}, 1, 2},
        LayoutCase{"MarkedVersion2SmallHeader", {0x55, 0x55, 0x55, 0x55, 0x02, 3, 0, 0, 0, 0x7F}, false, {0x7F}, 2, 2},
        LayoutCase{"Version2LongerHeader",
                   {0x55, 0x55, 0x55, 0x55, 0x02, 8, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9, 9, 0x42, 0x43},
                   false, {0x42, 0x43}, 2, 1},
        LayoutCase{"HeaderBeyondThePayload", {0x55, 0x55, 0x55, 0x55, 0x02, 0xFF, 0, 0, 0, 6, 0, 0, 0, 1},
                   false, {}, 2, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleCache, OutsideTheFrameListChangesNothing) {
    TID3v2Tag tag;
    uint8_t version = 9;
    int32_t channels = 9;
    // With no such frame the outputs keep the caller's values, so a caller must not take them for
    // results without checking.
    EXPECT_TRUE(tag.GetSampleCache(-1, true, version, channels).empty());
    EXPECT_EQ(version, 9);
    EXPECT_EQ(channels, 9);
    EXPECT_FALSE(tag.SetSampleCache(0, {1}, 2));
}

TEST(SampleCache, SurvivesAnUnsynchronisedSaveAndLoad) {
    TID3v2Tag tag;
    // Version 2.4 is needed because unsynchronisation is marked per frame only there.
    tag.MajorVersion = 4;
    TID3v2SampleCache cache(620 * 1024);
    // The product alone repeats every 256 bytes; the shifted term varies it, so lost or moved
    // bytes show in the comparison.
    for (size_t i = 0; i < cache.size(); ++i) cache[i] = static_cast<uint8_t>((i * 37) ^ (i >> 7));
    tag.SetSampleCache(tag.AddFrame("SESC"), cache, 2);
    ASSERT_TRUE(tag.ApplyUnsynchronisationOnAllFrames());
    TMemoryStream stream;
    ASSERT_EQ(tag.SaveToStream(stream, 0), TAGWELL_SUCCESS);
    // Goes back to the start, so that loading begins at the tag's first byte.
    stream.Seek(0, TSeekOrigin::Beginning);
    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromStream(stream), TAGWELL_SUCCESS);
    uint8_t version = 0;
    int32_t channels = 0;
    // The comparison holds only if unsynchronisation and compression have both been undone.
    EXPECT_EQ(loaded.GetSampleCache(loaded.FrameExists("SESC"), false, version, channels), cache);
}
