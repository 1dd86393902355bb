// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FrameFixture.h"

using namespace tagwell;
using namespace tagtest;

namespace {
// The fields start with stale values so that a test can tell whether the getter really overwrote
// them, even when the right answer is empty or zero.
struct Picture {
    bool ok = false;
    std::string mime = "stale";
    std::u16string description = u"stale";
    int32_t type = -1;
    TMemoryStream image;
};

Picture ReadPicture(TID3v2Tag& tag, int32_t index) {
    Picture p;
    p.ok = tag.GetUnicodeCoverPictureStream(index, p.image, p.mime, p.description, p.type);
    return p;
}
}  // namespace

TEST(PictureFrames, LayoutAndRoundTrip) {
    TID3v2Tag tag;
    TMemoryStream image(Bytes{0x89, 0x50, 0x4E, 0x47});
    image.Seek(2, TSeekOrigin::Beginning);  // the setter copies from the start whatever the position
    ASSERT_TRUE(tag.SetUnicodeCoverPictureFromStream("APIC", u"", image, "image/png", 3));
    // The order is encoding 1, the zero-terminated MIME type, picture type 3, the description and
    // the image. An empty UTF-16 description still takes four bytes: the mark FF FE and a two-byte
    // terminator.
    EXPECT_EQ(PayloadOf(tag, 0), (Bytes{0x01, 0x69, 0x6D, 0x61, 0x67, 0x65, 0x2F, 0x70, 0x6E, 0x67, 0x00, 0x03, 0xFF,
                                       0xFE, 0x00, 0x00, 0x89, 0x50, 0x4E, 0x47}));
    Picture p = ReadPicture(tag, 0);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.mime, "image/png");
    EXPECT_EQ(p.type, 3);
    EXPECT_EQ(p.description, u"");
    EXPECT_EQ(p.image.Bytes(), (Bytes{0x89, 0x50, 0x4E, 0x47}));
    EXPECT_EQ(p.image.Position(), 0);

    // The type is stored in one byte, so 259 becomes 259 - 256 = 3. The image stream is used again
    // without rewinding, which works because the setter starts from the beginning.
    ASSERT_TRUE(tag.SetUnicodeCoverPictureFromStream(0, u"Front \u263a", image, "image/jpeg", 259));
    p = ReadPicture(tag, 0);
    EXPECT_EQ(p.type, 3);
    EXPECT_EQ(p.description, u"Front \u263a");
    EXPECT_EQ(p.mime, "image/jpeg");
}

struct PictureCase {
    const char* name;
    Bytes payload;
    std::string mime;
    int32_t type;
    std::u16string description;
    Bytes image;
    friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
};

// Each case is a hand-written payload with the fields expected from it, so decoding is checked
// independently of the setter.
class PictureDecoding : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureDecoding, ReadsFieldsAndImage) {
    OneFrame f("APIC", GetParam().payload);
    Picture p = ReadPicture(f.tag, 0);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.mime, GetParam().mime);
    EXPECT_EQ(p.type, GetParam().type);
    EXPECT_EQ(p.description, GetParam().description);
    EXPECT_EQ(p.image.Bytes(), GetParam().image);
}

// With an unknown encoding no description is looked for, and everything after the type byte counts
// as image. A payload that stops early still succeeds: fields it never reached are empty or zero,
// and a partly read one keeps what was there. In EndsInsideDescription even a lone 'd', half of a
// UTF-16 unit, is returned as "d".
INSTANTIATE_TEST_SUITE_P(
    Payloads, PictureDecoding,
    ::testing::Values(
        PictureCase{"UnknownEncodingHasNoDescription", {0x07, 'i', 0x00, 0x04, 'd', 0x00, 0xAA}, "i", 4, u"",
                    {'d', 0x00, 0xAA}},
        PictureCase{"Latin1", {0x00, 'i', 0x00, 0x11, 'f', 'i', 's', 'h', 0x00, 0xFF, 0xD8}, "i", 17, u"fish",
                    {0xFF, 0xD8}},
        PictureCase{"Utf16WithoutMark", {0x01, 'i', 0x00, 0x03, 'c', 0x00, 0x00, 0x00, 0x01}, "i", 3, u"c", {0x01}},
        PictureCase{"Utf16WithMark", {0x01, 'i', 0x00, 0x03, 0xFF, 0xFE, 'c', 0x00, 0x00, 0x00, 0x01}, "i", 3, u"c",
                    {0x01}},
        PictureCase{"NoImageBytes", {0x01, 'i', 0x00, 0x03, 0x00, 0x00}, "i", 3, u"", {}},
        PictureCase{"EndsInsideMime", {0x00, 'i', 'm'}, "im", 0, u"", {}},
        PictureCase{"EndsAfterMime", {0x00, 'i', 0x00}, "i", 0, u"", {}},
        PictureCase{"EndsInsideDescription", {0x01, 'i', 0x00, 0x02, 'd'}, "i", 2, u"d", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFrames, MissingFrameOrFile) {
    TID3v2Tag tag;
    Picture p;
    EXPECT_FALSE(tag.GetUnicodeCoverPictureStream("APIC", p.image, p.mime, p.description, p.type));
    // A failed lookup still clears the outputs, so the stale starting values must be gone.
    EXPECT_EQ(p.mime, "");
    EXPECT_EQ(p.description, u"");
    EXPECT_EQ(p.type, 0);
    EXPECT_FALSE(ReadPicture(tag, 0).ok);
    EXPECT_FALSE(tag.SetUnicodeCoverPictureFromFile("APIC", u"", u"/nonexistent/cover.jpg", "image/jpeg", 3));
    // The file could not be read, so no frame may be added for it. The call by index further down
    // likewise leaves the payload empty.
    EXPECT_EQ(tag.FrameCount(), 0);
    tag.AddFrame("APIC");
    EXPECT_FALSE(ReadPicture(tag, 0).ok);  // empty payload
    EXPECT_FALSE(tag.SetUnicodeCoverPictureFromFile(0, u"", u"/nonexistent/cover.jpg", "image/jpeg", 3));
    EXPECT_EQ(PayloadOf(tag, 0).size(), 0u);
}

TEST(PictureFrames, SixteenMegabytePictureFromFileRoundTrips) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tagwell-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "cover.bin";
    Bytes image(16 * 1024 * 1024);
    uint32_t state = 12345;
    // A fixed seed gives the same bytes on every run. The state wraps at 32 bits, and the top byte
    // is used because the low bits of such a generator repeat after a short period.
    for (auto& b : image) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the setter opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    TID3v2Tag tag;
    ASSERT_TRUE(tag.SetUnicodeCoverPictureFromFile("APIC", u"big", Utf8ToUnicode(path.string()), "image/x-test", 6));
    Picture p = ReadPicture(tag, 0);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.description, u"big");
    EXPECT_EQ(p.type, 6);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both buffers, as EXPECT_EQ would
    // try to do.
    EXPECT_TRUE(p.image.Bytes() == image);
    std::filesystem::remove_all(dir);
}

// A tag read from memory hands out its image without copying it, and neither the caller's
// picture stream nor the source stream, changed afterwards, changes the tag.
TEST(PictureFrames, ImageFromMemorySharesTheSourceBytes) {
    Bytes image(100000);
    // Adding i >> 8 changes the pattern from one 256-byte block to the next, so data taken from
    // the wrong block would not match.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    TID3v2Tag written;
    written.MajorVersion = 4;
    TMemoryStream picture(image);
    ASSERT_TRUE(written.SetUnicodeCoverPictureFromStream("APIC", u"cover", picture, "image/png", 3));
    TMemoryStream file;
    ASSERT_EQ(written.SaveToStream(file, 0), TAGWELL_SUCCESS);
    // This has to be a real copy, because the stream itself is altered below and the result is
    // compared with the bytes as first saved.
    const Bytes fileBytes = file.Bytes();

    TID3v2Tag tag;
    // Saving moved the stream forward, so it is rewound before the tag is read from it.
    file.Seek(0, TSeekOrigin::Beginning);
    ASSERT_EQ(tag.LoadFromStream(file), TAGWELL_SUCCESS);
    Picture p = ReadPicture(tag, 0);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.image.Size(), static_cast<int64_t>(image.size()));
    const uint8_t* shown = p.image.View().data();
    // An address inside the buffer of the file stream proves that the picture refers to the same
    // memory.
    EXPECT_TRUE(shown > file.View().data() && shown < file.View().data() + file.Size()) << "the image was copied";
    EXPECT_EQ(p.image.Position(), 0);

    // Asking for writable memory must separate a stream from the bytes it shares. One byte is
    // flipped in the picture and one in the file, and the tag must still return and save the
    // original data.
    p.image.Memory()[0] ^= 0xFF;
    file.Memory()[file.Size() - 1] ^= 0xFF;
    EXPECT_TRUE(ReadPicture(tag, 0).image.Bytes() == image);
    TMemoryStream again;
    ASSERT_EQ(tag.SaveToStream(again, 0), TAGWELL_SUCCESS);
    EXPECT_TRUE(again.Bytes() == fileBytes);
}

// The setter reads the whole picture stream: a memory stream and a file stream alike are left
// at their end, wherever they were before.
TEST(PictureFrames, StreamLeftAtItsEnd) {
    TID3v2Tag tag;
    TMemoryStream memory(Bytes{1, 2, 3, 4, 5});
    memory.Seek(2, TSeekOrigin::Beginning);
    ASSERT_TRUE(tag.SetUnicodeCoverPictureFromStream("APIC", u"", memory, "image/png", 3));
    EXPECT_EQ(memory.Position(), 5);

    const auto path = std::filesystem::temp_directory_path() / ("tagwell-stream-end-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write("abcdefg", 7);
    {
        // The inner block ends the life of the file stream before the path is removed.
        TFileStream file;
        ASSERT_TRUE(file.Open(path.string(), TFileMode::Read));
        // The start position of 3 must not matter: all seven bytes are stored, as the last check
        // shows, and the stream ends at 7.
        file.Seek(3, TSeekOrigin::Beginning);
        ASSERT_TRUE(tag.SetUnicodeCoverPictureFromStream(0, u"", file, "image/png", 3));
        EXPECT_EQ(file.Position(), 7);
    }
    std::filesystem::remove(path);
    // The second call replaced the payload of frame 0, so nothing of the five-byte memory picture
    // remains.
    EXPECT_EQ(ReadPicture(tag, 0).image.Bytes(), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g'}));
}

TEST(PictureFrames, TypeNames) {
    // Names exist for types 0 to 20. The values just outside that range give the same text as type
    // 0.
    EXPECT_EQ(APICType2Str(-1), u"Other");
    EXPECT_EQ(APICType2Str(21), u"Other");
    EXPECT_EQ(APICType2Str(0), u"Other");
    EXPECT_EQ(APICType2Str(3), u"Cover (front)");
    EXPECT_EQ(APICType2Str(11), u"Composer");
    EXPECT_EQ(APICType2Str(20), u"Publisher/Studio logotype");
}
