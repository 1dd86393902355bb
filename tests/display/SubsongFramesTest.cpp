// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include "Subsongs.h"
#include "MediaFiles.h"
#include "TempFolder.h"

using namespace quavex;
using namespace testsupport;
using tagwell::TID3v2Tag;

namespace {
using Bytes = std::vector<uint8_t>;

// Stores raw bytes in the frame with this ID. A negative index means the tag has no such frame, so
// one is added; otherwise the existing frame is overwritten and no duplicate ID arises. The
// payload must bring its own text encoding byte.
void SetPayload(TID3v2Tag& tag, const char* id, Bytes payload) {
    int32_t index = tag.FrameExists(id);
    if (index < 0) index = tag.AddFrame(id);
    tag.Frames[static_cast<size_t>(index)]->Stream.Assign(std::move(payload));
}

// The leading 0 is the ID3v2 encoding byte for ISO-8859-1. No terminator is appended, so "ab"
// becomes the three bytes 0, 'a', 'b'.
Bytes Latin1Payload(std::string_view text) {
    Bytes b{0};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The last entry has a start but three empty texts, so a round trip must keep empty lines in place
// instead of dropping them. The other entries bring in characters outside ASCII and outside
// Latin-1.
TSubsongSeeks SampleList() {
    TSubsongSeeks list;
    list.Add(u"0", u"Intro", u"Ann", u"Live \u00e0 Paris");
    list.Add(u"185000", u"\u97f3\u697d", u"Bob", u"Live \u00e0 Paris");
    list.Add(u"400000", u"", u"", u"");
    return list;
}
}  // namespace

TEST(SubsongFrames, ListsAreFittedToTheNumberOfStarts) {
    TID3v2Tag tag;
    tag.SetUnicodeText("SESP", u"0\r\n1000\r\n2000\r\n");
    tag.SetUnicodeText("SEST", u"Only title\r\n");
    // LF, CR and CRLF each end one entry, giving a to e. With three starts, d and e are cut off,
    // while the single title above is padded with two empty ones.
    SetPayload(tag, "SESA", Latin1Payload("a\nb\rc\r\nd\r\ne\r\n"));  // more artists than starts
    TSubsongSeeks list;
    // Set beforehand to show that loading leaves this single title alone; the per-subsong
    // AlbumTitles are a separate list.
    list.AlbumTitle = u"kept";
    ASSERT_TRUE(LoadSubsongFrames(tag, list));
    EXPECT_EQ(list.Seeks.Items(), (std::vector<std::u16string>{u"0", u"1000", u"2000"}));
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"Only title", u"", u""}));
    EXPECT_EQ(list.Artists.Items(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(list.AlbumTitles.Items(), (std::vector<std::u16string>{u"", u"", u""}));  // no SEAT frame
    EXPECT_EQ(list.AlbumTitle, u"kept");
}

TEST(SubsongFrames, WithoutStartsFrameNothingIsRead) {
    TID3v2Tag tag;
    tag.SetUnicodeText("SEST", u"title\r\n");
    TSubsongSeeks list;
    EXPECT_FALSE(LoadSubsongFrames(tag, list));
    EXPECT_EQ(list.Titles.Count(), 0);
}

TEST(SubsongFrames, ACompressedFrameIsDecompressedFirst) {
    TID3v2Tag tag;
    tag.SetUnicodeText("SESP", u"0\r\n5000\r\n");
    tag.SetUnicodeText("SEST", u"one\r\ntwo\r\n");
    // Frames keep the order in which they were added, so index 1 is SEST.
    ASSERT_TRUE(tag.Frames[1]->Compress());
    TSubsongSeeks list;
    ASSERT_TRUE(LoadSubsongFrames(tag, list));
    EXPECT_EQ(list.Titles.Items(), (std::vector<std::u16string>{u"one", u"two"}));
    // Loading changes the caller's tag: the frame stays decompressed afterwards.
    EXPECT_FALSE(tag.Frames[1]->Compressed);
    EXPECT_EQ(GetFrameText(tag, "NONE"), u"");
}

TEST(SubsongFrames, WrittenPayloadIsUtf16TextWithCrLfAfterEveryEntry) {
    TempDir dir;
    WriteString(dir.Path("a.mp3"), MpegFrames(8, FrameFill::FrameNumber));
    TID3v2Tag tag;
    const TStringList empty;
    const TStringList seeks{u"0", u"5"};
    // The lists are passed as titles, artists, starts, album titles, which differs from the order
    // of the frames. Empty lists still produce their frames, hence four.
    ASSERT_TRUE(ID3v2_SaveSubsongs(dir.Name("a.mp3"), tag, false, empty, empty, seeks, empty));
    ASSERT_EQ(tag.FrameCount(), 4);
    // Written in the order starts, titles, album titles, artists.
    EXPECT_EQ(tagwell::FrameIDToString(tag.Frames[2]->ID), "SEAT");
    // Encoding byte 1 means UTF-16 with a byte order mark, here FF FE for little-endian. Each
    // entry, the last included, is followed by 0D 00 0A 00, and a two-byte zero ends the text.
    EXPECT_EQ(tag.Frames[0]->Stream.Bytes(),
              (Bytes{1, 0xFF, 0xFE, '0', 0, 0x0D, 0, 0x0A, 0, '5', 0, 0x0D, 0, 0x0A, 0, 0, 0}));
    // An empty list leaves only the encoding byte, the mark and the terminator.
    EXPECT_EQ(tag.Frames[1]->Stream.Bytes(), (Bytes{1, 0xFF, 0xFE, 0, 0}));
}

struct SaveCase {
    const char* name;
    bool existingTag;
    bool unsynchronise;
    // GoogleTest finds this overload by argument-dependent lookup and prints the case name in
    // failure messages.
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class SubsongFramesSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SubsongFramesSave, FramesReadBackAfterSaveAndLoad) {
    TempDir dir;
    const std::string audio = MpegFrames(8, FrameFill::FrameNumber);
    WriteString(dir.Path("mix.mp3"), audio);
    TID3v2Tag tag;
    if (GetParam().existingTag) {
        tag.SetUnicodeText("TIT2", u"Mix");
        tag.SetUnicodeText("SESP", u"7\r\n");  // replaced, not duplicated
        // Saving and reloading first makes the later save start from a tag read from disk that
        // already holds a SESP frame.
        ASSERT_EQ(tag.SaveToFile(dir.Name("mix.mp3")), tagwell::TAGWELL_SUCCESS);
        ASSERT_EQ(tag.LoadFromFile(dir.Name("mix.mp3")), tagwell::TAGWELL_SUCCESS);
        tag.RemoveUnsynchronisationOnAllFrames();
    }
    const TSubsongSeeks list = SampleList();
    ASSERT_TRUE(ID3v2_SaveSubsongs(dir.Name("mix.mp3"), tag, GetParam().unsynchronise, list.Titles, list.Artists,
                                   list.Seeks, list.AlbumTitles));

    TID3v2Tag loaded;
    ASSERT_EQ(loaded.LoadFromFile(dir.Name("mix.mp3")), tagwell::TAGWELL_SUCCESS);
    EXPECT_EQ(loaded.Unsynchronised, GetParam().unsynchronise);
    // Must come before the texts are read: unsynchronisation stores the mark FF FE as FF 00 FE,
    // which would not decode as UTF-16 text.
    loaded.RemoveUnsynchronisationOnAllFrames();
    EXPECT_EQ(loaded.FrameTypeCount(tagwell::ToFrameID("SESP")), 1);
    TSubsongSeeks back;
    ASSERT_TRUE(LoadSubsongFrames(loaded, back));
    EXPECT_EQ(back.Seeks, list.Seeks);
    EXPECT_EQ(back.Titles, list.Titles);
    EXPECT_EQ(back.Artists, list.Artists);
    EXPECT_EQ(back.AlbumTitles, list.AlbumTitles);
    if (GetParam().existingTag) {
        EXPECT_EQ(loaded.GetUnicodeText("TIT2"), u"Mix");
    }
    // The tag sits in front and its size varies, so the audio is compared from the end of the
    // file.
    const std::string file = ReadString(dir.Path("mix.mp3"));
    EXPECT_EQ(file.substr(file.size() - audio.size()), audio);
}

INSTANTIATE_TEST_SUITE_P(Tags, SubsongFramesSave,
                         ::testing::Values(SaveCase{"NewTag", false, false}, SaveCase{"ExistingTag", true, false},
                                           SaveCase{"Unsynchronised", true, true}),
                         [](const auto& info) { return info.param.name; });

TEST(SubsongFrames, SaveFailureIsReported) {
    TempDir dir;
    TID3v2Tag tag;
    const TSubsongSeeks list = SampleList();
    // The folder "missing" is never created, so the file cannot be opened, and the failure must
    // come back as false.
    EXPECT_FALSE(ID3v2_SaveSubsongs(dir.Name("missing/x.mp3"), tag, false, list.Titles, list.Artists, list.Seeks,
                                    list.AlbumTitles));
}
