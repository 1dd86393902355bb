// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TagBytes.h"
#include "TempFolder.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// Parses the bytes through a memory stream and hands back the reader's result code, so a test can
// check both the code and the state the load left in the tag.
int32_t Load(TID3v2Tag& tag, const Bytes& bytes) {
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream);
}
// Gives the frame's content without its header or optional header bytes. The index is not checked
// here, so callers assert the frame count first.
Bytes Payload(const TID3v2Tag& tag, int index) { return tag.Frames[static_cast<size_t>(index)]->Stream.Bytes(); }
}  // namespace

TEST(TagReader, RefusesWhatIsNoTag) {
    TID3v2Tag tag;
    // One wrong letter in the three-byte marker is enough to refuse the data, and an empty stream
    // below gives the same error.
    EXPECT_EQ(Load(tag, Ascii("ID4\x03")), TAGWELL_ERROR);
    EXPECT_FALSE(tag.Loaded);
    EXPECT_EQ(tag.FrameCount(), 0);
    EXPECT_EQ(Load(tag, {}), TAGWELL_ERROR);
}

TEST(TagReader, MarkerAloneIsAnEmptyVersion3Tag) {
    TID3v2Tag tag;
    // The stream ends right after the marker, so version, flags and size cannot be read. The load
    // still succeeds, with version 3 and zeros in their place.
    EXPECT_EQ(Load(tag, Ascii("ID3")), TAGWELL_SUCCESS);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.Flags, 0);
    EXPECT_EQ(tag.Size, 0u);
    EXPECT_EQ(tag.FrameCount(), 0);
}

TEST(TagReader, RefusesOtherVersionsButKeepsTheirBytes) {
    // Takes the neighbours of the accepted versions 3 and 4 and both ends of the byte range. The
    // version stays readable after the refusal, so a caller can tell what was found, but no frame
    // is read.
    for (const uint8_t major : {2, 5, 0, 255}) {
        TID3v2Tag tag;
        EXPECT_EQ(Load(tag, Tag(major, Frame(4, "TIT2", {0, 'a'}))), TAGWELL_ERROR_NOT_SUPPORTED_VERSION);
        EXPECT_EQ(tag.MajorVersion, major);
        EXPECT_EQ(tag.FrameCount(), 0);
        EXPECT_FALSE(tag.Loaded);
    }
}

TEST(TagReader, ReadsFramesUpToThePadding) {
    TID3v2Tag tag;
    const Bytes bytes = Tag(3, Frame(3, "TIT2", {0, 'H', 'e', 'l', 'o'}), 100);
    ASSERT_EQ(Load(tag, bytes), TAGWELL_SUCCESS);
    ASSERT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(tag.Frames[0]->Size, 5u);
    EXPECT_EQ(Payload(tag, 0).size(), 5u);
    // The size counts the 10-byte frame header, the 5 payload bytes and the 100 bytes of padding,
    // but not the 10-byte tag header.
    EXPECT_EQ(tag.Size, 15u + 100u);
    // Loading does not report the padding it met here: PaddingSize stays 0 although 100 zero bytes
    // follow the frame.
    EXPECT_EQ(tag.PaddingSize, 0u);
}

TEST(TagReader, HeaderFlags) {
    TID3v2Tag tag;
    // 0xB0 is 0x80 (unsynchronisation) + 0x20 (experimental) + 0x10 (footer). Bit 0x40, the
    // extended header, is clear. No footer bytes follow the frame, and the load succeeds all the
    // same.
    ASSERT_EQ(Load(tag, Tag(4, Frame(4, "TIT2", {0, 'a'}), 0, 0xB0)), TAGWELL_SUCCESS);
    EXPECT_EQ(tag.Flags, 0xB0);
    EXPECT_TRUE(tag.Unsynchronised);
    EXPECT_FALSE(tag.ExtendedHeader);
    EXPECT_TRUE(tag.Experimental);
    EXPECT_TRUE(tag.FooterPresent);
}

TEST(TagReader, Version4OptionalHeaderBytesAreSeparated) {
    // Grouping identity and data length indicator: group byte, four indicator bytes, 5-byte payload.
    const Bytes body = Concat({{0x42}, SyncSafeBytes(300), Ascii("ABCDE")});
    TID3v2Tag tag;
    // Status 0x40 is the tag alter preservation bit of version 2.4. Format 0x41 is 0x40 for the
    // group byte plus 0x01 for the data length indicator, and the optional bytes stand in that
    // order before the payload.
    ASSERT_EQ(Load(tag, Tag(4, Frame(4, "TXXX", body, 0x40, 0x41))), TAGWELL_SUCCESS);
    ASSERT_EQ(tag.FrameCount(), 1);
    const TID3v2Frame& f = *tag.Frames[0];
    // Size keeps the value of the size field, 1 + 4 + 5 = 10, while Stream holds the last 5 bytes
    // only.
    EXPECT_EQ(f.Size, 10u);
    EXPECT_TRUE(f.GroupingIdentity);
    EXPECT_TRUE(f.DataLengthIndicator);
    EXPECT_EQ(f.GroupIdentifier, 0x42);
    // The indicator is reported as stored. It says 300 where 5 payload bytes follow, and that
    // mismatch does not fail the load.
    EXPECT_EQ(f.DataLengthIndicatorValue, 300u);
    EXPECT_EQ(f.Stream.Bytes(), Ascii("ABCDE"));
    EXPECT_TRUE(f.TagAlterPreservation);
    EXPECT_FALSE(f.FileAlterPreservation);
    EXPECT_FALSE(f.ReadOnly);
}

TEST(TagReader, Version4EncryptionAndUnsynchronisationFlags) {
    const Bytes body = Concat({{0x07}, Ascii("xyz")});
    TID3v2Tag tag;
    // Status 0x30 is file alter preservation (0x20) plus read only (0x10). Format 0x06 is
    // encryption (0x04) plus unsynchronisation (0x02). Encryption puts one method byte before the
    // payload, which is taken off; the payload itself is not decrypted.
    ASSERT_EQ(Load(tag, Tag(4, Frame(4, "APIC", body, 0x30, 0x06))), TAGWELL_SUCCESS);
    const TID3v2Frame& f = *tag.Frames[0];
    EXPECT_TRUE(f.Encrypted);
    EXPECT_TRUE(f.Unsynchronised);
    EXPECT_TRUE(f.FileAlterPreservation);
    EXPECT_TRUE(f.ReadOnly);
    EXPECT_EQ(f.EncryptionMethod, 0x07);
    EXPECT_EQ(f.Stream.Bytes(), Ascii("xyz"));
}

TEST(TagReader, Version3CompressedFrameCarriesItsIndicator) {
    // The four length bytes are sync-safe even in this version 2.3 frame: 1000 is stored as 00 00
    // 07 68, which a plain big-endian read would take for 1896.
    const Bytes body = Concat({SyncSafeBytes(1000), Bytes(16, 0xAB)});
    TID3v2Tag tag;
    // Version 2.3 places its flags in other bits than 2.4: status 0xE0 sets all three status
    // flags, and format 0x80 means compressed. The last argument, 0x80, is the unsynchronisation
    // flag of the tag header.
    ASSERT_EQ(Load(tag, Tag(3, Frame(3, "SESC", body, 0xE0, 0x80), 0, 0x80)), TAGWELL_SUCCESS);
    const TID3v2Frame& f = *tag.Frames[0];
    EXPECT_EQ(f.Size, 20u);
    EXPECT_TRUE(f.Compressed);
    // Version 2.3 has no flag of its own for the indicator; it is reported because the frame is
    // compressed. Size therefore counts 4 + 16 = 20 bytes, and Stream keeps 16.
    EXPECT_TRUE(f.DataLengthIndicator);
    EXPECT_EQ(f.DataLengthIndicatorValue, 1000u);
    EXPECT_EQ(f.Stream.Size(), 16);
    EXPECT_TRUE(f.Unsynchronised);  // from the tag header in version 2.3
    EXPECT_TRUE(f.TagAlterPreservation && f.FileAlterPreservation && f.ReadOnly);
}

TEST(TagReader, ExtendedHeaderFlagWithoutExtendedHeader) {
    TID3v2Tag tag;
    // Flag 0x40 promises an extended header, but the frame identifier follows at once. Taking the
    // letters "TIT2" for a header size would swallow the frame, so the reader has to drop the flag
    // and read frames from there.
    ASSERT_EQ(Load(tag, Tag(3, Frame(3, "TIT2", {0, 'a'}), 0, 0x40)), TAGWELL_SUCCESS);
    EXPECT_FALSE(tag.ExtendedHeader);
    ASSERT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(Payload(tag, 0), (Bytes{0, 'a'}));
}

TEST(TagReader, Version3ExtendedHeaderWithCrcIsRemovedFromSync) {
    // Size 10, CRC flag, padding size, CRC FF E1 07 09 as unsynchronised on disk: FF 00 E1 07 09.
    const Bytes ext = Concat({BigEndian(10), {0x80, 0x00}, BigEndian(0), {0xFF, 0x00, 0xE1, 0x07, 0x09}});
    const Bytes frames = Frame(3, "TIT2", {0, 'a'});
    // Flags 0xC0 are unsynchronisation plus extended header. The tag size counts bytes as they are
    // on disk, so the 00 inserted after FF is included: 15 + 12 = 27.
    const Bytes bytes = Concat({Header(3, 0xC0, uint32_t(ext.size() + frames.size())), ext, frames});
    TID3v2Tag tag;
    ASSERT_EQ(Load(tag, bytes), TAGWELL_SUCCESS);
    EXPECT_TRUE(tag.ExtendedHeader);
    EXPECT_EQ(tag.ExtendedHeader3.Size, 10u);
    EXPECT_TRUE(tag.ExtendedHeader3.CRCPresent);
    // Data starts after the two flag bytes: four bytes of padding size, then the CRC with the
    // inserted 00 gone.
    EXPECT_EQ(tag.ExtendedHeader3.Data.Bytes(), (Bytes{0, 0, 0, 0, 0xFF, 0xE1, 0x07, 0x09}));
    // Size 10 counts bytes after that removal, while 11 are on disk. Skipping only 10 would leave
    // the 09 of the CRC in front of the frame.
    ASSERT_EQ(tag.FrameCount(), 1);
}

TEST(TagReader, Version4ExtendedHeader) {
    // Update, CRC and restrictions flags: 1 + 6 + 2 bytes of flag data.
    const Bytes flagData = {0x00, 0x05, 1, 2, 3, 4, 5, 0x01, 0x9C};
    // Here the size includes its own four bytes: 4 + 1 + 1 + 9 = 15, whereas the version 3 size
    // leaves them out. The 0x01 is the number of flag bytes, and 0x70 is update (0x40), CRC (0x20)
    // and restrictions (0x10).
    const Bytes ext = Concat({SyncSafeBytes(15), {0x01, 0x70}, flagData});
    const Bytes frames = Frame(4, "TIT2", {0, 'a'});
    TID3v2Tag tag;
    ASSERT_EQ(Load(tag, Concat({Header(4, 0x40, uint32_t(ext.size() + frames.size())), ext, frames})), TAGWELL_SUCCESS);
    const auto& h = tag.ExtendedHeader4;
    EXPECT_EQ(h.Size, 15u);
    EXPECT_EQ(h.FlagBytes, 1);
    EXPECT_TRUE(h.TagIsAnUpdate && h.CRCPresent && h.TagRestrictions);
    EXPECT_EQ(h.ExtendedFlagsDataSize, 9u);
    // The flag data is kept raw, with the length byte in front of each item. The update flag has
    // no data, so its item is a single 0x00.
    EXPECT_EQ(h.ExtendedFlagsData, flagData);
    EXPECT_EQ(h.TagRestrictionsData, NoMoreThan128FramesAnd1MBTotalTagSize);
    ASSERT_EQ(tag.FrameCount(), 1);
}

// Bytes placed after one valid frame, and the frame count they must lead to.
struct ListEndCase {
    const char* name;
    Bytes afterFirstFrame;
    // Includes the valid first frame, so 1 means that the added bytes gave no frame.
    int expectedFrames;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a
    // dump of its bytes.
    friend void PrintTo(const ListEndCase& c, std::ostream* os) { *os << c.name; }
};

class TagReaderListEnd : public ::testing::TestWithParam<ListEndCase> {};

TEST_P(TagReaderListEnd, FrameListEndsAtTheFirstInvalidIdentifier) {
    // The header declares a size of 0, yet the frames after it are read: the identifiers decide
    // where the list ends, not the declared size.
    const Bytes bytes = Concat({Header(3, 0, 0), Frame(3, "TIT2", {0, 'a'}), GetParam().afterFirstFrame});
    TID3v2Tag tag;
    ASSERT_EQ(Load(tag, bytes), TAGWELL_SUCCESS);
    EXPECT_EQ(tag.FrameCount(), GetParam().expectedFrames);
}

// Lower-case letters, zero bytes and an incomplete identifier add no frame. Four bytes of garbage
// do not end the list when a valid frame follows: the reader moves past them and finds TPE1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagReaderListEnd,
    ::testing::Values(ListEndCase{"LowerCase", Frame(3, "Tit2", {0, 'b'}), 1},
                      ListEndCase{"EightZeroBytes", Bytes(8, 0), 1},
                      ListEndCase{"GarbageThenFrameIsSkipped", Concat({Ascii("#$%&"), Frame(3, "TPE1", {0, 'b'})}), 2},
                      ListEndCase{"AudioLookingLikeAnIdentifier", Ascii("ABCD\0\0\0\x02\0\0xy"), 2},
                      ListEndCase{"ThreeBytesOfIdentifier", Ascii("TPE"), 1},
                      ListEndCase{"EndOfStream", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagReader, TruncatedPayloadKeepsWhatIsThereWithoutAllocatingThePromise) {
    // A frame that promises 200 MB but holds three bytes.
    const Bytes bytes = Concat({Header(3, 0, 0), Ascii("APIC"), BigEndian(200'000'000), {0, 0}, Ascii("abc")});
    TID3v2Tag tag;
    ASSERT_EQ(Load(tag, bytes), TAGWELL_SUCCESS);
    ASSERT_EQ(tag.FrameCount(), 1);
    // Size repeats the claim of the size field and can be far larger than the data. Code that
    // needs the real length has to ask Stream.
    EXPECT_EQ(tag.Frames[0]->Size, 200'000'000u);
    EXPECT_EQ(Payload(tag, 0), Ascii("abc"));
}

TEST(TagReader, SizesSmallerThanTheOptionalBytesGiveEmptyPayloads) {
    TID3v2Tag tag;
    // Format 0x80 calls for a four-byte length, but the frame claims only 2 bytes. Taking 4 from 2
    // in unsigned arithmetic would wrap to a huge length, so the payload must come out empty.
    const Bytes v3 = Concat({Header(3, 0, 0), Ascii("TIT2"), BigEndian(2), {0, 0x80}, Ascii("zz")});
    ASSERT_EQ(Load(tag, v3), TAGWELL_SUCCESS);
    // Only a minimum is asked for, as the test leaves open what becomes of the bytes after the
    // frame.
    ASSERT_GE(tag.FrameCount(), 1);
    EXPECT_TRUE(tag.Frames[0]->Stream.Bytes().empty());
    // Format 0x45 asks for a group byte, an encryption method byte and a four-byte indicator, 6
    // bytes in all, while the frame claims 1.
    const Bytes v4 = Concat({Header(4, 0, 0), Ascii("TIT2"), SyncSafeBytes(1), {0, 0x45}, Ascii("zzzzzz")});
    ASSERT_EQ(Load(tag, v4), TAGWELL_SUCCESS);
    ASSERT_GE(tag.FrameCount(), 1);
    EXPECT_TRUE(tag.Frames[0]->Stream.Bytes().empty());
}

TEST(TagReader, LoadFromFile) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tagreader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The non-ASCII letter makes the test cover the conversion of the file name between UTF-8 and
    // UTF-16.
    const auto path = dir / "s\u00f6ng.mp3";
    const Bytes bytes = Concat({Tag(4, Frame(4, "TIT2", {3, 'h', 'i'}), 20), Bytes(5000, 0x55)});
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    TID3v2Tag tag;
    const std::u16string name = Utf8ToUnicode(path.string());
    ASSERT_EQ(tag.LoadFromFile(name), TAGWELL_SUCCESS);
    EXPECT_EQ(tag.FileName, name);
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), u"hi");

    EXPECT_EQ(tag.LoadFromFile(name + u".missing"), TAGWELL_ERROR_OPENING_FILE);
    // A failed load also clears the name that the successful load before it had set.
    EXPECT_TRUE(tag.FileName.empty());
    EXPECT_EQ(tag.LoadFromFile(Utf8ToUnicode(dir.string())), TAGWELL_ERROR_OPENING_FILE);
    std::filesystem::remove_all(dir);
}

// A file is read as one piece holding its tag; a frame list that runs on past that piece (frames
// claiming more than the tag holds, audio bytes that look like frames, a cut file) must give the
// frames that reading the file frame by frame gives.
TEST(TagReader, FileReadsAsItsStreamReads) {
    // The size is passed separately from the payload, so a case can claim more bytes than it
    // supplies. It is written plain big-endian, as version 2.3 wants it.
    const auto frame = [](const std::string& id, uint32_t size, const std::string& payload) {
        return id + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + std::string(2, '\0') +
               payload;
    };
    // Spreads the size over four bytes of 7 bits each. The explicit length 6 keeps the zero bytes
    // that would otherwise end the string early.
    const auto header = [](uint32_t size) {
        return std::string("ID3\x03\x00\x00", 6) +
               std::string{char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F), char(size & 0x7F)};
    };
    const std::string title = frame("TIT2", 6, std::string("\0Title", 6));
    const std::string audio(30000, '\xAA');
    // The title frame takes 10 + 6 = 16 bytes and the tag header 10. A tag of size 4087 thus ends
    // at byte 4097, one past the first read, and the 5000-byte APIC frame starts at byte 26 and
    // ends at 5036. The shortest file has 10 + 16 + 10 + 2 = 38 bytes.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"frame longer than the tag", header(20) + title + frame("APIC", 20000, std::string(20000, 'p')) + audio},
        {"audio that looks like frames", header(uint32_t(title.size())) + title + std::string(20000, 'U') + audio},
        {"frame beyond the end of the file", header(100) + title + frame("PRIV", 90000, "short")},
        {"no padding, then audio", header(uint32_t(title.size())) + title + "\xFF\xFB\x90\x64" + audio},
        {"padding", header(uint32_t(title.size()) + 64) + title + std::string(64, '\0') + audio},
        // The first read of a file takes 4096 bytes: tags ending on either side of it, a frame
        // that crosses it, and a file that ends before it.
        {"tag ending at the first read's end", header(4086 - 16) + title + std::string(4070 - title.size(), '\0') + audio},
        {"tag ending just after the first read", header(4087) + title + std::string(4087 - title.size(), '\0') + audio},
        {"frame crossing the first read's end", header(6000) + title + frame("APIC", 5000, std::string(5000, 'q')) + audio},
        {"file shorter than the first read", header(uint32_t(title.size()) + 10) + title + std::string(10, '\0') + "\xFF\xFB"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "song.mp3";
        std::ofstream(path, std::ios::binary) << c.bytes;
        // New tags for each case, so nothing from the case before can make the two sides agree.
        TID3v2Tag fromFile, fromStream;
        TFileStream stream;
        ASSERT_TRUE(stream.Open(path.string(), TFileMode::Read));
        // The open stream supplies the reference result for the same file; both ways must agree on
        // the result code too, including any failure.
        ASSERT_EQ(fromFile.LoadFromFile(Utf8ToUnicode(path.string())), fromStream.LoadFromStream(stream));
        ASSERT_EQ(fromFile.FrameCount(), fromStream.FrameCount());
        // Without this, two readers that both found nothing would pass as equal.
        ASSERT_GE(fromFile.FrameCount(), 1);
        for (int i = 0; i < fromFile.FrameCount(); ++i) {
            EXPECT_EQ(fromFile.Frames[size_t(i)]->ID, fromStream.Frames[size_t(i)]->ID);
            EXPECT_EQ(Payload(fromFile, i), Payload(fromStream, i)) << "frame " << i;
        }
    }
}
