// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "MediaFiles.h"
#include "TagBytes.h"
#include "Tagmoor.h"
#include "TempFolder.h"

using namespace tagwell;
using namespace tagtest;
namespace fs = std::filesystem;

namespace {

// A 128-byte record with the given comment bytes (30 at most) and genre byte.
Bytes Record(const std::string& title, const Bytes& comment, uint8_t genre) {
    // The zero fill makes a short title end in zero bytes. The title field covers bytes 3 to 32,
    // so a title of more than 30 characters would run into the next field. The comment starts at
    // byte 97, and 30 bytes of it end at 126, just before the genre byte.
    Bytes r(128, 0);
    std::copy_n("TAG", 3, r.begin());
    std::copy(title.begin(), title.end(), r.begin() + 3);
    std::copy(comment.begin(), comment.end(), r.begin() + 97);
    r[127] = genre;
    return r;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder
// object and can reuse names such as song.mp3. The member type is written with its namespace
// because the fixture has the same name.
class TempDir : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir / name;
        testsupport::WriteBytes(path, bytes);
        return path;
    }
    static Bytes Read(const fs::path& path) { return testsupport::ReadBytes(path); }
    static std::u16string U(const fs::path& path) { return Utf8ToUnicode(path.string()); }

    testsupport::TempDir dir;
};

}  // namespace

TEST(ID3v1Record, Revision1TrackAndGenre) {
    // A zero at comment offset 28 followed by a non-zero byte marks revision 1, with the track at
    // offset 29. Here that is 28 letters, 0 and 7, so the comment loses its last two bytes and the
    // track is 7. Genre 255 lies outside the table and reads as "Other".
    Bytes comment(28, 'c');
    comment.push_back(0);
    comment.push_back(7);
    TMemoryStream stream(Record("Title", comment, 255));
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromStream(stream), TAGMOOR_SUCCESS);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_TRUE(tag.Revision1);
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Comment, std::string(28, 'c'));
    EXPECT_EQ(tag.Title, "Title");
    EXPECT_EQ(tag.Genre, "Other");

    // The same tag object is loaded again, so Revision1 and Track must be reset, not left over
    // from the first record. Offset 28 now holds 'x', so all 30 bytes belong to the comment.
    TMemoryStream full(Record(std::string(30, 't'), Bytes(30, 'x'), 17));
    ASSERT_EQ(tag.LoadFromStream(full), TAGMOOR_SUCCESS);
    EXPECT_FALSE(tag.Revision1);
    EXPECT_EQ(tag.Track, 0);
    EXPECT_EQ(tag.Comment, std::string(30, 'x'));
    EXPECT_EQ(tag.Title, std::string(30, 't'));
    EXPECT_EQ(tag.Genre, "Rock");
}

TEST(ID3v1Record, NoTagAndShortStream) {
    TID3v1Tag tag;
    tag.Title = "kept";
    // The two failures differ: a full-length block without the marker leaves the old fields alone,
    // while a stream too short to hold a record gives a read error and clears them.
    TMemoryStream notag(Bytes(128, 'x'));
    EXPECT_EQ(tag.LoadFromStream(notag), TAGMOOR_ERROR);
    EXPECT_FALSE(tag.Loaded);
    EXPECT_EQ(tag.Title, "kept");
    TMemoryStream shortStream(Ascii("TAG"));
    EXPECT_EQ(tag.LoadFromStream(shortStream), TAGMOOR_ERROR_READING_FILE);
    EXPECT_EQ(tag.Title, "");
}

TEST(ID3v1Record, SaveLayout) {
    TID3v1Tag tag;
    // Values longer than their field are cut: 35 letters to 30, and the five-digit year to "1999".
    tag.Title = std::string(35, 'T');
    tag.Artist = "Artist";
    tag.Year = "19999";
    tag.Comment = std::string(29, 'c');
    tag.Track = 5;
    tag.Genre = "Psychadelic";
    TMemoryStream stream(Bytes(10, 'a'));
    ASSERT_EQ(tag.SaveToStream(stream), TAGMOOR_SUCCESS);
    const Bytes& r = stream.Bytes();
    // The 10 bytes already in the stream stay in front, so the record starts at offset 10 and the
    // size is 10 + 128.
    ASSERT_EQ(r.size(), 138u);
    const Bytes record(r.begin() + 10, r.end());
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 3), Ascii("TAG"));
    EXPECT_EQ(Bytes(record.begin() + 3, record.begin() + 33), Bytes(30, 'T'));  // cut, no terminator
    EXPECT_EQ(Bytes(record.begin() + 93, record.begin() + 97), Ascii("1999"));
    EXPECT_EQ(record[97 + 28], 'c');  // 29-byte comment: no room for the track
    EXPECT_EQ(record[97 + 29], 0);
    EXPECT_EQ(record[127], 67);

    tag.Comment = "short";
    // The genre lookup respects case. Only "Rock" maps to 17, so "rock" falls back to 12, the
    // number for "Other".
    tag.Genre = "rock";
    // Seeking 128 back from the end of 138 bytes puts the position at 10, the start of the record.
    stream.Seek(-128, TSeekOrigin::End);
    ASSERT_EQ(tag.SaveToStream(stream), TAGMOOR_SUCCESS);
    ASSERT_EQ(stream.Size(), 138);  // the existing record is overwritten
    // With a short comment offset 28 is zero, so the track fits at offset 29, which is byte 126 of
    // the record.
    EXPECT_EQ(stream.Bytes()[10 + 97 + 29], 5);
    EXPECT_EQ(stream.Bytes()[10 + 127], 12);
}

TEST(ID3v1Genres, TableAndConversions) {
    EXPECT_EQ(ID3Genres.size(), 148u);
    EXPECT_EQ(ID3Genres[0], "Blues");
    EXPECT_EQ(ID3Genres[123], "A capella");
    EXPECT_EQ(ID3Genres[147], "SynthPop");
    // The round trip also proves that no two entries share a name, since a shared name could
    // convert back to only one of its indices.
    for (size_t i = 0; i < ID3Genres.size(); ++i)
        EXPECT_EQ(ID3GenreStringToData(ID3GenreDataToString(static_cast<uint8_t>(i))), i) << ID3Genres[i];
    EXPECT_EQ(ID3GenreDataToString(148), "Other");
    EXPECT_EQ(ID3GenreStringToData("Psychadelic"), 67);
    EXPECT_EQ(ID3GenreStringToData("rock"), 12);
    // Numbers are not parsed, with or without brackets. Text that is not a known name gives 12,
    // even where 17 is itself a valid genre.
    EXPECT_EQ(ID3GenreStringToData("(17)"), 12);
    EXPECT_EQ(ID3GenreStringToData("17"), 12);
    const char bytes[] = {'a', 'b', 0, 'c'};
    // Copying ends at the first zero byte or at the given length, whichever comes first.
    EXPECT_EQ(PAnsiCharToAnsiString(bytes, 4), "ab");
    EXPECT_EQ(PAnsiCharToAnsiString(bytes, 1), "a");
}

TEST_F(TempDir, SaveAppendsThenOverwritesAndLoadsBack) {
    const fs::path path = Write("song.mp3", Bytes(1000, 0xAA));
    TID3v1Tag tag;
    tag.Title = "A title";
    tag.Track = 3;
    tag.Genre = "Jazz";
    ASSERT_EQ(tag.SaveToFile(U(path)), TAGMOOR_SUCCESS);
    EXPECT_EQ(fs::file_size(path), 1128u);
    // The second save finds the record at the end of the file and replaces it, so the size stays
    // at 1000 + 128.
    tag.Title = "Another";
    ASSERT_EQ(tag.SaveToFile(U(path)), TAGMOOR_SUCCESS);
    EXPECT_EQ(fs::file_size(path), 1128u);
    TID3v1Tag loaded;
    ASSERT_EQ(loaded.LoadFromFile(U(path)), TAGMOOR_SUCCESS);
    EXPECT_EQ(loaded.Title, "Another");
    EXPECT_EQ(loaded.Track, 3);
    EXPECT_EQ(loaded.Genre, "Jazz");
    EXPECT_EQ(loaded.FileName, U(path));

    // A new file and a file shorter than a record get the record appended.
    const fs::path fresh = dir / "new.mp3";
    ASSERT_EQ(tag.SaveToFile(U(fresh)), TAGMOOR_SUCCESS);
    EXPECT_EQ(fs::file_size(fresh), 128u);
    // The file begins with the marker but has only 5 bytes, so it cannot hold a record and grows
    // to 5 + 128 = 133.
    const fs::path tiny = Write("tiny.mp3", Ascii("TAGxx"));
    ASSERT_EQ(tag.SaveToFile(U(tiny)), TAGMOOR_SUCCESS);
    EXPECT_EQ(Read(tiny).size(), 133u);
    EXPECT_EQ(loaded.LoadFromFile(U(dir / "missing.mp3")), TAGMOOR_ERROR_OPENING_FILE);
    // A file that is too short gives the general error, unlike the short stream above. The failed
    // load also resets Loaded, which the earlier success had set.
    EXPECT_EQ(loaded.LoadFromFile(U(Write("small.mp3", Ascii("TAG")))), TAGMOOR_ERROR);
    EXPECT_FALSE(loaded.Loaded);
}

TEST_F(TempDir, RemoveTagThroughTemporaryFile) {
    Bytes audio(5000);
    // The values wrap at 256 and neighbours differ, so a shifted or missing block would show up in
    // the comparison.
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>(i * 7);
    const fs::path path = Write("song.mp3", Concat({audio, Record("t", {}, 1)}));
    ::chmod(path.c_str(), 0640);
    // The first temporary name is taken: another one is used and what has the name is kept.
    const fs::path taken = dir / (".tagwell-" + std::to_string(::getpid()) + "-0.tmp");
    fs::create_directory(taken);
    ASSERT_EQ(ID3v1RemoveTag(U(path)), TAGMOOR_SUCCESS);
    EXPECT_EQ(Read(path), audio);
    EXPECT_TRUE(fs::is_directory(taken));
    // Mode 0640 must survive the replacement of the file by its temporary copy.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Folder())) ++entries;
    // The song and the occupied directory are the only entries, so no temporary file is left
    // behind.
    EXPECT_EQ(entries, 2u);

    EXPECT_EQ(ID3v1RemoveTag(U(path)), TAGMOOR_ERROR);  // no tag any more
    EXPECT_EQ(Read(path), audio);
    EXPECT_EQ(ID3v1RemoveTag(U(dir / "missing.mp3")), TAGMOOR_ERROR);
}
