// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "FileHolder.h"
#include "TagBytes.h"
#include "MediaFiles.h"
#include "TempFolder.h"

using namespace tagwell;
using namespace tagtest;
using namespace testsupport;

namespace {

// Saves and removes tags on real files in a temporary folder and compares the resulting bytes,
// inode, permissions and folder entries. Most tests start from a song made of a 4096-byte tag and
// 10000 bytes of patterned audio. A new tag that fits into the old one's space is written in place
// and keeps the inode; a larger one goes through a temporary file that takes the song's place, so
// the inode changes. The failure tests require an error code and a song that is unchanged to the
// last byte.
Bytes Audio(size_t n) {
    Bytes a(n);
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint8_t>(i * 7 + 1);
    return a;
}

// A tag of exactly total bytes (header included): one PRIV frame and zero padding.
Bytes TagOfSize(uint8_t major, uint32_t total, uint32_t padding) {
    // The 20 bytes are the tag header and the frame header, 10 each: 4096 with 1000 of padding
    // leaves a payload of 3076. total must be at least 20 + padding, or the unsigned subtraction
    // wraps.
    return Tag(major, Frame(major, "PRIV", Bytes(total - 20 - padding, 0x33)), padding);
}

// A tag whose CalculateTagSize(0) is exactly total.
void FillTo(TID3v2Tag& tag, int32_t total) {
    // Exact only for a tag without frames. On a filled tag it appends another frame, which adds
    // total - 10 bytes.
    tag.AddFrame("PRIV");
    tag.Frames.back()->Stream.Assign(Bytes(static_cast<size_t>(total - 20), 0x5A));
}

// Tells the two ways of saving apart: an in-place write keeps the inode, a replaced file has
// another.
ino_t Inode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

std::u16string U(const std::filesystem::path& p) { return Utf8ToUnicode(p.string()); }

class FileUpdate : public ::testing::Test {
protected:
    // Declared before song, whose initialiser uses it.
    TempDir dir;
    std::filesystem::path song = dir / "song.mp3";
    Bytes audio = Audio(10000);
    Bytes oldTag = TagOfSize(3, 4096, 1000);

    // Called by the tests themselves rather than from a SetUp, since some need a missing, untagged
    // or damaged file.
    void WriteSong() { WriteBytes(song, Concat({oldTag, audio})); }
};

}  // namespace

TEST_F(FileUpdate, SmallerTagIsWrittenInPlaceWithTheRestAsPadding) {
    WriteSong();
    const ino_t before = Inode(song);
    TID3v2Tag tag;
    FillTo(tag, 3000);
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    // 4096 - 3000 = 1096 bytes are left over and become padding.
    EXPECT_EQ(tag.PaddingSize, 1096u);
    const Bytes now = ReadBytes(song);
    ASSERT_EQ(now.size(), 4096 + audio.size());
    EXPECT_EQ(Bytes(now.begin() + 4096, now.end()), audio);
    // The old payload reached up to byte 3096, so its remains must be zeroed here.
    EXPECT_EQ(Bytes(now.begin() + 3000, now.begin() + 4096), Bytes(1096, 0));
    EXPECT_EQ(Inode(song), before);
}

TEST_F(FileUpdate, ExactFitIsWrittenInPlaceWithoutPadding) {
    WriteSong();
    TID3v2Tag tag;
    FillTo(tag, 4096);
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(tag.PaddingSize, 0u);
    TMemoryStream expected;
    tag.SaveToStream(expected, 0);
    EXPECT_EQ(ReadBytes(song), Concat({expected.Bytes(), audio}));
}

TEST_F(FileUpdate, OneByteMoreRewritesWithDefaultPaddingAndKeepsPermissions) {
    WriteSong();
    ::chmod(song.c_str(), 0640);
    const ino_t before = Inode(song);
    TID3v2Tag tag;
    // One byte over the 4096 available. The file becomes 4097 of tag, 4096 of default padding and
    // the audio.
    FillTo(tag, 4097);
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    TMemoryStream expected;
    tag.SaveToStream(expected, 4096);
    EXPECT_EQ(ReadBytes(song), Concat({expected.Bytes(), audio}));
    EXPECT_NE(Inode(song), before);
    struct stat st {};
    ::stat(song.c_str(), &st);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.mp3"});
    // The padding now takes later growth in place.
    const ino_t rewritten = Inode(song);
    // Adds a second frame of 990 bytes: 4097 + 990 = 5087, well within the 8193 now reserved.
    FillTo(tag, 1000);
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(Inode(song), rewritten);
}

TEST_F(FileUpdate, FileWithoutTagGetsTheTagInFront) {
    WriteBytes(song, audio);
    TID3v2Tag tag;
    tag.SetUnicodeText("TIT2", u"x");
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    TMemoryStream expected;
    tag.SaveToStream(expected, 4096);
    EXPECT_EQ(ReadBytes(song), Concat({expected.Bytes(), audio}));
}

TEST_F(FileUpdate, MissingFileHoldsOnlyTheTag) {
    TID3v2Tag tag;
    // Replaces the default padding of 4096 seen in the other tests.
    tag.PaddingToWrite = 10;
    tag.SetUnicodeText("TIT2", u"x");
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    TMemoryStream expected;
    tag.SaveToStream(expected, 10);
    EXPECT_EQ(ReadBytes(song), expected.Bytes());
}

TEST_F(FileUpdate, NothingToWriteLeavesFilesAlone) {
    TID3v2Tag tag;
    EXPECT_EQ(tag.SaveToFile(U(song)), TAGWELL_ERROR_EMPTY_TAG);
    // A frame without payload is a different error from a tag without frames; neither attempt may
    // create the file.
    tag.AddFrame("TIT2");
    EXPECT_EQ(tag.SaveToFile(U(song)), TAGWELL_ERROR_EMPTY_FRAMES);
    EXPECT_FALSE(std::filesystem::exists(song));
    WriteSong();
    tag.SetUnicodeText("TIT2", u"x");
    tag.MajorVersion = 2;
    EXPECT_EQ(tag.SaveToFile(U(song)), TAGWELL_ERROR_NOT_SUPPORTED_VERSION);
    EXPECT_EQ(ReadBytes(song), Concat({oldTag, audio}));
}

TEST_F(FileUpdate, FailedRewriteLeavesTheOriginalAndNoTemporaryFile) {
    WriteSong();
    TID3v2Tag tag;
    // More than the old 4096 bytes, so the save has to rewrite and the padding below comes into
    // play.
    FillTo(tag, 5000);
    tag.PaddingToWrite = TAGWELL_MAX_SYNCSAFE;  // too large for the size field
    EXPECT_EQ(tag.SaveToFile(U(song)), TAGWELL_ERROR_WRITING_FILE);
    EXPECT_EQ(ReadBytes(song), Concat({oldTag, audio}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.mp3"});
}

// The temporary file's name is hidden and of this project's pattern; one taken by a link is
// neither followed nor overwritten.
TEST_F(FileUpdate, TakenTemporaryNamesAreNeitherFollowedNorOverwritten) {
    WriteSong();
    const auto victim = dir / "victim";
    WriteBytes(victim, Ascii("keep me"));
    // Carries this process's own id, so it is a name the save itself could pick for its temporary
    // file.
    const std::string taken = ".tagwell-" + std::to_string(::getpid()) + "-0.tmp";
    std::filesystem::create_symlink(victim, dir / taken);
    TID3v2Tag tag;
    FillTo(tag, 5000);
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(ReadBytes(victim), Ascii("keep me"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / taken));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{taken, "song.mp3", "victim"}));
    EXPECT_EQ(ReadBytes(song).size(), 5000 + 4096 + audio.size());
}

TEST_F(FileUpdate, RewriteThroughALinkReplacesTheLinkedFile) {
    WriteSong();
    const auto link = dir / "link.mp3";
    std::filesystem::create_symlink(song, link);
    TID3v2Tag tag;
    FillTo(tag, 5000);
    ASSERT_EQ(tag.SaveToFile(U(link)), TAGWELL_SUCCESS);
    // Renaming the new file onto the link's own path would have replaced the link and left the
    // song as it was.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(song).size(), 5000 + 4096 + audio.size());
}

TEST_F(FileUpdate, FooterOfTheOldTagStaysAfterTheNewOne) {
    const Bytes footer = Concat({Ascii("3DI"), {4, 0, 0x10}, SyncSafeBytes(100)});
    const Bytes v4 = Concat({Header(4, 0x10, 100), Frame(4, "PRIV", Bytes(90, 1)), footer});
    WriteBytes(song, Concat({v4, audio}));
    TID3v2Tag tag;
    tag.MajorVersion = 4;
    FillTo(tag, 60);
    ASSERT_EQ(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    const Bytes now = ReadBytes(song);
    // The reusable space is 10 + 100 = 110 bytes; the size field does not count the footer, which
    // therefore stays where it was.
    EXPECT_EQ(Bytes(now.begin() + 110, now.end()), Concat({footer, audio}));
    // Byte 5 holds the header flags: the new header no longer announces a footer.
    EXPECT_EQ(now[5], 0);
}

TEST_F(FileUpdate, FileHeldOpenElsewhereTakesInPlaceSavesAndRefusesRewrites) {
    WriteSong();
    Holder other(song);
    ASSERT_GT(other.pid, 0);
    TID3v2Tag tag;
    FillTo(tag, 5000);
    // A rewrite would leave the other process with the replaced file, so it is refused; the
    // 2000-byte tag below changes the very file the holder has open and is allowed.
    EXPECT_EQ(tag.SaveToFile(U(song)), TAGWELL_ERROR_WRITING_FILE);
    EXPECT_EQ(ReadBytes(song), Concat({oldTag, audio}));
    TID3v2Tag small;
    FillTo(small, 2000);
    EXPECT_EQ(small.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(ReadBytes(song).size(), oldTag.size() + audio.size());
}

TEST_F(FileUpdate, RemoveTagKeepsWhatFollowsIt) {
    WriteSong();
    ::chmod(song.c_str(), 0604);
    // A plausible temporary name that belongs to someone else: removal must neither use nor delete
    // it.
    WriteBytes(dir / "song.tmp", Ascii("not ours"));
    ASSERT_EQ(ID3v2RemoveTag(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(ReadBytes(song), audio);
    EXPECT_EQ(ReadBytes(dir / "song.tmp"), Ascii("not ours"));
    struct stat st {};
    ::stat(song.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ID3v2RemoveTag(U(song)), TAGWELL_ERROR_EMPTY_TAG);
    EXPECT_EQ(ReadBytes(song), audio);
    EXPECT_EQ(ID3v2RemoveTag(U(dir / "missing.mp3")), TAGWELL_ERROR);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.mp3", "song.tmp"}));
}

TEST_F(FileUpdate, RemoveRefusesATagThatClaimsMoreThanTheFile) {
    // Claims 50000 bytes where only 10000 follow the header; cutting that much would take all the
    // audio.
    const Bytes damaged = Concat({Header(3, 0, 50000), audio});
    WriteBytes(song, damaged);
    EXPECT_EQ(ID3v2RemoveTag(U(song)), TAGWELL_ERROR);
    EXPECT_EQ(ReadBytes(song), damaged);
}

TEST_F(FileUpdate, TagSizeFieldPastTheEndOfTheFileIsRefusedAndTheFileKept) {
    // A damaged header claims a tag far longer than the file: writing "in place" would pad over
    // the audio and stretch the file.
    Bytes damaged = Concat({oldTag, audio});
    // Bytes 6 to 9 are the header's size field.
    SyncSafe(1000000, damaged.data() + 6, 4);
    WriteBytes(song, damaged);
    TID3v2Tag tag;
    FillTo(tag, 3000);
    EXPECT_NE(tag.SaveToFile(U(song)), TAGWELL_SUCCESS);
    EXPECT_EQ(ReadBytes(song), damaged);
}
