// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "Tagwell.h"

using namespace tagwell;
using namespace quavex::toolkit;

TEST(TagModel, NewTagIsEmptyVersion23) {
    TID3v2Tag tag;
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.FrameCount(), 0);
    // PaddingToWrite is the amount meant for the next save and has a default, whereas PaddingSize
    // is still zero because nothing has been loaded.
    EXPECT_EQ(tag.PaddingToWrite, 4096u);
    EXPECT_EQ(tag.PaddingSize, 0u);
    EXPECT_FALSE(tag.Loaded);
    EXPECT_EQ(tag.FrameExists("TIT2"), -1);
    EXPECT_EQ(tag.FrameTypeCount(ToFrameID("TIT2")), 0);
    // Searches return -1 for "not found", so the general error code must be a different number.
    EXPECT_NE(TAGWELL_ERROR, -1);
    EXPECT_EQ(TAGWELL_ERROR, 65535);
}

TEST(TagModel, AddFindCountAndDeleteKeepOrder) {
    TID3v2Tag tag;
    EXPECT_EQ(tag.AddFrame("TIT2"), 0);
    EXPECT_EQ(tag.AddFrame("TPE1"), 1);
    EXPECT_EQ(tag.AddFrame("TIT2"), 2);
    EXPECT_EQ(tag.FrameExists("TIT2"), 0);
    EXPECT_EQ(tag.FrameExists(ToFrameID("TPE1")), 1);
    EXPECT_EQ(tag.FrameTypeCount(ToFrameID("TIT2")), 2);

    // With three frames the valid indices are 0 to 2. The values just outside on both sides are
    // refused and nothing is removed.
    EXPECT_FALSE(tag.DeleteFrame(-1));
    EXPECT_FALSE(tag.DeleteFrame(3));
    EXPECT_EQ(tag.FrameCount(), 3);

    // Deleting from the middle moves later frames down by one. The second TIT2 goes from index 2
    // to 1, so the next call with 1 removes that one.
    ASSERT_TRUE(tag.DeleteFrame(1));
    ASSERT_EQ(tag.FrameCount(), 2);
    EXPECT_EQ(FrameIDToString(tag.Frames[0]->ID), "TIT2");
    EXPECT_EQ(FrameIDToString(tag.Frames[1]->ID), "TIT2");
    ASSERT_TRUE(tag.DeleteFrame(1));
    EXPECT_EQ(tag.FrameCount(), 1);
}

TEST(TagModel, StringIdentifiersAreCutOrPaddedToFourBytes) {
    TID3v2Tag tag;
    EXPECT_EQ(tag.AddFrame("TIT2X"), 0);
    EXPECT_EQ(FrameIDToString(tag.Frames[0]->ID), "TIT2");
    // Adding cuts the identifier to four bytes, but searching does not: "TIT2X" was stored as
    // "TIT2" and is only found under the short form.
    EXPECT_EQ(tag.FrameExists("TIT2X"), -1);
    EXPECT_EQ(tag.FrameExists("TIT2"), 0);
    EXPECT_EQ(tag.AddFrame("TIT"), 1);
    EXPECT_EQ(tag.Frames[1]->ID, (TFrameID{'T', 'I', 'T', '\0'}));
    EXPECT_EQ(tag.FrameExists("TIT"), 1);
    EXPECT_EQ(tag.FrameExists("tit2"), -1);
}

TEST(TagModel, ClearRestoresTheCreatedState) {
    TID3v2Tag tag;
    // The fields set here are moved away from their defaults first, so a value that Clear misses
    // would show.
    tag.MajorVersion = 4;
    tag.Flags = 0xF0;
    tag.Unsynchronised = tag.ExtendedHeader = tag.Experimental = tag.FooterPresent = true;
    tag.FileName = u"x.mp3";
    tag.PaddingToWrite = 10;
    tag.ExtendedHeader4.CRCPresent = true;
    tag.AddFrame("TIT2");
    tag.Clear();
    EXPECT_EQ(tag.FrameCount(), 0);
    EXPECT_TRUE(tag.FileName.empty());
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.Flags, 0);
    EXPECT_FALSE(tag.Unsynchronised || tag.ExtendedHeader || tag.Experimental || tag.FooterPresent);
    EXPECT_EQ(tag.PaddingToWrite, 4096u);
    EXPECT_FALSE(tag.ExtendedHeader4.CRCPresent);
}

TEST(TagModel, ByteHelpers) {
    EXPECT_EQ(ReverseBytes(0x11223344u), 0x44332211u);
    EXPECT_EQ(Swap16(0x1122), 0x2211);
    EXPECT_EQ(Min(3, -2), -2);
    // Each byte carries seven bits, so 02 01 means 2 * 128 + 1 = 257. In the second array the top
    // bits are set and must be ignored, which leaves 1.
    const uint8_t a[4] = {0x00, 0x00, 0x02, 0x01};
    const uint8_t b[4] = {0x80, 0x80, 0x80, 0x81};
    uint32_t v = 0;
    UnSyncSafe(a, 4, v);
    EXPECT_EQ(v, 257u);
    UnSyncSafe(b, 4, v);
    EXPECT_EQ(v, 1u);
    uint8_t out[4];
    SyncSafe(257, out, 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 2, 1}));
    SyncSafe(0xFFFFFFFF, out, 4);  // bits above 28 are dropped
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x7F, 0x7F, 0x7F, 0x7F}));
}
