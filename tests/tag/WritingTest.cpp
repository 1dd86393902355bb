// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "TagBytes.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// Checks the bytes a tag is saved as, and that loading them gives the same tag back. The first
// tests compare whole images built by hand, in which flags, optional fields and size encoding
// differ between versions 2.3 and 2.4. The round trips then save, load and compare frames. The
// later tests edit frames of unsynchronised or compressed tags, where each frame's flag, the tag's
// flag and the bytes in memory may disagree until the writer settles them for the file.
Bytes Saved(TID3v2Tag& tag, int32_t padding = 0) {
    TMemoryStream out;
    EXPECT_EQ(tag.SaveToStream(out, padding), TAGWELL_SUCCESS);
    return out.Bytes();
}

int32_t AddWithPayload(TID3v2Tag& tag, std::string_view id, const Bytes& payload) {
    const int32_t index = tag.AddFrame(id);
    tag.Frames[static_cast<size_t>(index)]->Stream.Assign(payload);
    return index;
}
}  // namespace

TEST(TagWriter, Version4OptionalHeaderBytesInOrder) {
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    AddWithPayload(tag, "PRIV", Ascii("payload"));
    TID3v2Frame& f = *tag.Frames[0];
    f.GroupingIdentity = f.Encrypted = f.DataLengthIndicator = true;
    f.GroupIdentifier = 0x11;
    f.EncryptionMethod = 0x22;
    f.DataLengthIndicatorValue = 200;
    // One group byte, one encryption byte, four bytes of data length and seven of payload.
    EXPECT_EQ(tag.FullFrameSize(0), 13u);
    // Tag header, frame header, then the 13 bytes above.
    EXPECT_EQ(tag.CalculateTagSize(0), 10 + 10 + 13);
    // The second flag byte 45 joins 40 for grouping, 04 for encryption and 01 for the data length.
    // The optional bytes follow the flags in that order, and the frame size counts them.
    const Bytes expected = Concat({Header(4, 0, 23), Ascii("PRIV"), SyncSafeBytes(13), {0x00, 0x45, 0x11, 0x22},
                                   SyncSafeBytes(200), Ascii("payload")});
    EXPECT_EQ(Saved(tag), expected);
    // Saving also brings the frame's raw Flags up to date with its booleans.
    EXPECT_EQ(f.Flags, 0x0045);
}

TEST(TagWriter, Version3FlagsAndCompressionIndicator) {
    TID3v2Tag tag;
    AddWithPayload(tag, "TIT2", Ascii("zz"));
    TID3v2Frame& f = *tag.Frames[0];
    // In version 2.3 these become A0, which is 80 for tag alteration and 20 for read only, and 80
    // in the second byte for compression.
    f.TagAlterPreservation = f.ReadOnly = f.Compressed = f.DataLengthIndicator = true;
    f.DataLengthIndicatorValue = 300;
    // An indicator without compression has no field of its own in version 2.3.
    AddWithPayload(tag, "TPE1", Ascii("y"));
    tag.Frames[1]->DataLengthIndicator = true;
    // Only the compressed frame carries the four length bytes, so its size is 4 + 2 = 6, while
    // TPE1 stays at 1 with clear flags. Frame sizes are plain big-endian here, and the tag size
    // includes the five bytes of padding.
    const Bytes expected = Concat({Header(3, 0, 10 + 6 + 10 + 1 + 5), Ascii("TIT2"), BigEndian(6), {0xA0, 0x80},
                                   SyncSafeBytes(300), Ascii("zz"), Ascii("TPE1"), BigEndian(1), {0, 0}, Ascii("y"),
                                   Bytes(5, 0)});
    EXPECT_EQ(Saved(tag, 5), expected);
    EXPECT_EQ(tag.PaddingSize, 5u);
}

TEST(TagWriter, HeaderKeepsOnlyUnsynchronisationAndExperimentalBits) {
    TID3v2Tag tag;
    AddWithPayload(tag, "TIT2", Ascii("a"));
    tag.ExtendedHeader = tag.FooterPresent = tag.Experimental = true;
    tag.MinorVersion = 7;
    const Bytes bytes = Saved(tag);
    EXPECT_EQ(bytes[4], 7);
    // Of the three flags set, only the experimental bit reaches the file. The frames start right
    // at byte 10, with no extended header before them.
    EXPECT_EQ(bytes[5], 0x20);
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 14), Ascii("TIT2"));
}

TEST(TagWriter, InvalidIdentifiersAreNeitherWrittenNorCounted) {
    TID3v2Tag tag;
    AddWithPayload(tag, "abcd", Ascii("xxxx"));
    AddWithPayload(tag, "TIT2", Ascii("a"));
    EXPECT_EQ(tag.CalculateTagSize(0), 10 + 11);
    // This sum is of another kind: 5 matches both payloads, 4 + 1, without headers and with the
    // invalid frame included.
    EXPECT_EQ(tag.CalculateTotalFramesSize(), 5);
    EXPECT_EQ(Saved(tag), Tag(3, Frame(3, "TIT2", Ascii("a"))));
}

TEST(TagWriter, UnsupportedVersionWritesNothing) {
    TID3v2Tag tag;
    AddWithPayload(tag, "TIT2", Ascii("a"));
    tag.MajorVersion = 2;
    TMemoryStream out;
    EXPECT_EQ(tag.SaveToStream(out, 0), TAGWELL_ERROR_NOT_SUPPORTED_VERSION);
    EXPECT_EQ(out.Size(), 0);
    // For a version that cannot be written no frame counts, which leaves the header and the
    // padding: 10 + 7.
    EXPECT_EQ(tag.CalculateTagSize(7), 17);
}

TEST(TagWriter, TagBeyondTheSizeFieldIsRefusedUnwritten) {
    TID3v2Tag tag;
    AddWithPayload(tag, "TIT2", Ascii("a"));
    TMemoryStream out;
    // The padding alone takes up the limit, and the 11 bytes of the frame go beyond it. The
    // refusal comes before a byte is written.
    EXPECT_EQ(tag.SaveToStream(out, static_cast<int32_t>(TAGWELL_MAX_SYNCSAFE)), TAGWELL_ERROR_WRITING_FILE);
    EXPECT_EQ(out.Size(), 0);
}

class TagRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(TagRoundTrip, SavedTagLoadsWithTheSameFramesAndFlags) {
    TID3v2Tag tag;
    tag.MajorVersion = static_cast<uint8_t>(GetParam());
    tag.SetUnicodeText("TIT2", u"Title \u00e9\u263a");
    tag.SetUnicodeText("TPE1", u"Artist");
    // 300 is over 127, so its sync-safe form 00 00 02 2C differs from the plain 00 00 01 2C, and a
    // size read in the wrong version's form would show.
    AddWithPayload(tag, "PRIV", Bytes(300, 0xAB));
    tag.Frames[2]->FileAlterPreservation = true;
    AddWithPayload(tag, "TXXX", Ascii("abc"));
    ASSERT_TRUE(tag.Frames[3]->Compress());
    TMemoryStream stream(Saved(tag, 64));
    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromStream(stream), TAGWELL_SUCCESS);
    EXPECT_EQ(loaded.MajorVersion, GetParam());
    // The size field counts frames and padding but not the ten-byte header.
    EXPECT_EQ(loaded.Size, static_cast<uint32_t>(tag.CalculateTagSize(64) - 10));
    ASSERT_EQ(loaded.FrameCount(), 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.Frames[i]->ID, tag.Frames[i]->ID);
        EXPECT_EQ(loaded.Frames[i]->Stream.Bytes(), tag.Frames[i]->Stream.Bytes());
    }
    EXPECT_TRUE(loaded.Frames[2]->FileAlterPreservation);
    EXPECT_EQ(loaded.GetUnicodeText("TIT2"), u"Title \u00e9\u263a");
    ASSERT_TRUE(loaded.Frames[3]->Compressed);
    EXPECT_EQ(loaded.Frames[3]->DataLengthIndicatorValue, 3u);
    ASSERT_TRUE(loaded.Frames[3]->DeCompress());
    EXPECT_EQ(loaded.Frames[3]->Stream.Bytes(), Ascii("abc"));
}

// Saving an unsynchronised tag, editing a frame and saving again: the edited frame is plain in
// memory, yet the file must carry it unsynchronised like every other frame, exactly as if the
// caller had applied unsynchronisation again.
TEST_P(TagRoundTrip, EditedFrameStaysTrueToTheUnsynchronisationFlag) {
    TID3v2Tag tag;
    tag.MajorVersion = static_cast<uint8_t>(GetParam());
    tag.SetUnicodeText("TIT2", u"\u00ff\u00ff");  // UTF-16LE FF 00 FF 00: false syncs
    tag.SetUnicodeText("TPE1", u"plain");
    ASSERT_TRUE(tag.ApplyUnsynchronisationOnAllFrames());
    const Bytes first = Saved(tag);
    ASSERT_TRUE(tag.SetUnicodeText("TIT2", u"\u00ff\u00ff\u00ff"));
    // The setter stored plain bytes and cleared the frame's flag, while the tag's flag is still
    // set.
    EXPECT_FALSE(tag.Frames[0]->Unsynchronised);
    const Bytes edited = Saved(tag);
    ASSERT_TRUE(tag.ApplyUnsynchronisationOnAllFrames());
    EXPECT_EQ(Saved(tag), edited);
    // Saving twice gives the same bytes, so a save does not apply the scheme again to what is
    // already transformed.
    EXPECT_EQ(Saved(tag), edited);
    EXPECT_NE(first, edited);
    EXPECT_EQ(edited[5] & 0x80, 0x80);

    TMemoryStream stream(edited);
    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromStream(stream), TAGWELL_SUCCESS);
    ASSERT_TRUE(loaded.RemoveUnsynchronisationOnAllFrames());
    EXPECT_EQ(loaded.GetUnicodeText("TIT2"), u"\u00ff\u00ff\u00ff");
    EXPECT_EQ(loaded.GetUnicodeText("TPE1"), u"plain");
}

INSTANTIATE_TEST_SUITE_P(Versions, TagRoundTrip, ::testing::Values(3, 4),
                         [](const auto& info) { return "v2_" + std::to_string(info.param); });

TEST(TagWriter, LoadedVersion3UnsynchronisedTagEditedWithoutRemovingTheScheme) {
    // A version 2.3 tag whose header says unsynchronised: the scheme covers the whole frame area
    // (frame sizes count the bytes before it), and every loaded frame carries the flag.
    TMemoryStream area(Concat({Frame(3, "TIT2", {0x00, 0xFF, 0xE1}), Frame(3, "TPE1", Ascii("x"))}));
    // The size in the TIT2 header was written before this step and still says 3, though its
    // payload now takes four bytes, so the loader cannot step over frames by counting file bytes.
    ASSERT_TRUE(ApplyUnsynchronisationOnStream(area));
    TMemoryStream stream(Tag(3, area.Bytes(), 0, 0x80));
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), TAGWELL_SUCCESS);
    ASSERT_EQ(tag.FrameCount(), 2);
    EXPECT_TRUE(tag.Frames[0]->Unsynchronised);
    // The inserted zero is still there: loading marks the frame and leaves decoding to the caller.
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(), (Bytes{0x00, 0xFF, 0x00, 0xE1}));
    // An accessor rewrites a frame without the caller removing unsynchronisation first.
    ASSERT_TRUE(tag.SetUnicodeText("TPE1", u"\u00ff"));
    // The tag now mixes an unsynchronised TIT2 with a plain TPE1, and the writer must bring both
    // to the same state.
    TMemoryStream saved(Saved(tag));
    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromStream(saved), TAGWELL_SUCCESS);
    EXPECT_TRUE(loaded.Unsynchronised);
    ASSERT_TRUE(loaded.RemoveUnsynchronisationOnAllFrames());
    EXPECT_EQ(loaded.Frames[0]->Stream.Bytes(), (Bytes{0x00, 0xFF, 0xE1}));
    EXPECT_EQ(loaded.GetUnicodeText("TPE1"), u"\u00ff");
}

TEST(TagWriter, Version3FrameUnsynchronisedAloneMarksTheWholeTag) {
    TID3v2Tag tag;
    tag.SetUnicodeText("TIT2", u"\u00ff");
    tag.SetUnicodeText("TPE1", u"\u00ff");
    // Version 2.3 has only the one flag in the tag header. With one frame transformed the writer
    // has to set it and put the other frame under the scheme too, or a reader would decode plain
    // bytes.
    ASSERT_TRUE(tag.Frames[0]->ApplyUnsynchronisation());
    TMemoryStream saved(Saved(tag));
    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromStream(saved), TAGWELL_SUCCESS);
    EXPECT_TRUE(loaded.Unsynchronised);
    ASSERT_TRUE(loaded.RemoveUnsynchronisationOnAllFrames());
    EXPECT_EQ(loaded.GetUnicodeText("TIT2"), u"\u00ff");
    EXPECT_EQ(loaded.GetUnicodeText("TPE1"), u"\u00ff");
}

TEST(TagWriter, RewrittenCompressedFrameIsWrittenPlain) {
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    tag.SetUnicodeText("TIT2", u"long enough to compress");
    ASSERT_TRUE(tag.Frames[0]->Compress());
    // The setter replaces the packed payload with plain text, so the compression flag must go with
    // it; otherwise a reader would try to inflate the text.
    ASSERT_TRUE(tag.SetUnicodeText("TIT2", u"new"));
    TMemoryStream saved(Saved(tag));
    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromStream(saved), TAGWELL_SUCCESS);
    EXPECT_FALSE(loaded.Frames[0]->Compressed);
    EXPECT_EQ(loaded.GetUnicodeText("TIT2"), u"new");
}
