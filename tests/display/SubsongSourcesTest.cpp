// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "Subsongs.h"
#include "MediaFiles.h"
#include "TempFolder.h"

using namespace quavex;
using namespace testsupport;
using tagwell::TID3v2Tag;

namespace {
// Checks which of three sources supplies the subsongs of a media file: frames in its tag, a mix
// tag in a TXXX frame, or a cue sheet beside it. The first test starts with all three present and
// removes the winner each time, so the next one must take over. The media file itself is never
// created.
const char* kCue = "TITLE \"Cue album\"\r\n  TRACK 01 AUDIO\r\n    TITLE \"From cue\"\r\n    PERFORMER \"P\"\r\n"
                   "    INDEX 01 00:00:00\r\n";
const std::u16string kMixTag =
    u"x\r\n#Helium2 MixTag\r\n\r\n<Track>\r\n<Artist>M</Artist>\r\n<Title>From mix</Title>\r\n"
    u"<SongLength>60</SongLength>\r\n</Track>";
}  // namespace

TEST(SubsongSources, FramesComeFirstThenTheMixTagThenTheCueSheet) {
    TempDir dir;
    WriteString(dir.Path("a.cue"), kCue);
    TID3v2Tag tag;
    tag.SetUnicodeText("TXXX", kMixTag);
    tag.SetUnicodeText("SESP", u"0\r\n");
    tag.SetUnicodeText("SEST", u"From frames\r\n");

    TSubsongSource source{};
    TSubsongSeeks list;
    ASSERT_TRUE(StreamLoadSubsongs(dir.Name("a.mp3"), tag, list, &source));
    EXPECT_EQ(source, TSubsongSource::Frames);
    EXPECT_EQ(list.Titles.Strings(0), u"From frames");

    // SEST stays in the tag, so titles without the SESP positions do not count as a source.
    tag.DeleteFrame(tag.FrameExists("SESP"));
    list.Clear();
    ASSERT_TRUE(StreamLoadSubsongs(dir.Name("a.mp3"), tag, list, &source));
    EXPECT_EQ(source, TSubsongSource::MixTag);
    EXPECT_EQ(list.Titles.Strings(0), u"From mix");

    tag.DeleteFrame(tag.FrameExists("TXXX"));
    list.Clear();
    ASSERT_TRUE(StreamLoadSubsongs(dir.Name("a.mp3"), tag, list, &source));
    EXPECT_EQ(source, TSubsongSource::CueSheet);
    EXPECT_EQ(list.Titles.Strings(0), u"From cue");
    EXPECT_EQ(list.AlbumTitle, u"Cue album");

    list.Clear();
    // No cue sheet is named b, and finding nothing is still success: true with None and an empty
    // list.
    ASSERT_TRUE(StreamLoadSubsongs(dir.Name("b.mp3"), tag, list, &source));
    EXPECT_EQ(source, TSubsongSource::None);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SubsongSources, ABrokenCueSheetGivesFalseWithItsError) {
    TempDir dir;
    // The upper-case extension must be found too, or the result would be true.
    WriteString(dir.Path("a.CUE"), "  TRACK 01 AUDIO\r\n");
    TID3v2Tag tag;
    TSubsongSeeks list;
    std::string error;
    EXPECT_FALSE(StreamLoadSubsongs(dir.Name("a.mp3"), tag, list, nullptr, &error));
    EXPECT_FALSE(error.empty());
}
