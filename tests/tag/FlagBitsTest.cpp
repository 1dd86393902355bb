// SPDX-License-Identifier: LGPL-2.1-or-later
// Every frame flag goes to its version's bit on writing and comes back from that bit alone on
// reading: the writer and the reader share one table of bits, which this pins.
#include <gtest/gtest.h>

#include "TagBytes.h"

using namespace tagwell;
using namespace tagtest;

namespace {

// Sets one frame flag at a time, saves the tag to memory, checks the two flag bytes and loads the
// result again. A row of the table names the version, the flag as a pointer to member and the
// expected bit, so one loop serves both layouts.
struct FlagCase {
    uint8_t major;
    const char* name;
    bool TID3v2Frame::*flag;
    uint16_t bit;
};

// The same flag sits at different bits in the two versions: read only is 0x2000 in 2.3 and 0x1000
// in 2.4. Bit 0 marks a flag that 2.3 cannot store.
const FlagCase kCases[] = {
    {3, "tag alter preservation", &TID3v2Frame::TagAlterPreservation, 0x8000},
    {3, "file alter preservation", &TID3v2Frame::FileAlterPreservation, 0x4000},
    {3, "read only", &TID3v2Frame::ReadOnly, 0x2000},
    {3, "compressed", &TID3v2Frame::Compressed, 0x0080},
    {3, "encrypted", &TID3v2Frame::Encrypted, 0x0040},
    {3, "grouping identity", &TID3v2Frame::GroupingIdentity, 0x0020},
    {3, "data length indicator (no bit)", &TID3v2Frame::DataLengthIndicator, 0},
    {4, "tag alter preservation", &TID3v2Frame::TagAlterPreservation, 0x4000},
    {4, "file alter preservation", &TID3v2Frame::FileAlterPreservation, 0x2000},
    {4, "read only", &TID3v2Frame::ReadOnly, 0x1000},
    {4, "grouping identity", &TID3v2Frame::GroupingIdentity, 0x0040},
    {4, "compressed", &TID3v2Frame::Compressed, 0x0008},
    {4, "encrypted", &TID3v2Frame::Encrypted, 0x0004},
    {4, "unsynchronised", &TID3v2Frame::Unsynchronised, 0x0002},
    {4, "data length indicator", &TID3v2Frame::DataLengthIndicator, 0x0001},
};

}  // namespace

TEST(FrameFlagBits, EachFlagIsWrittenAtItsBitAndReadBack) {
    for (const FlagCase& c : kCases) {
        SCOPED_TRACE(std::string("version 2.") + std::to_string(c.major) + ", " + c.name);
        TID3v2Tag tag;
        tag.MajorVersion = c.major;
        const int32_t index = tag.AddFrame("TIT2");
        TID3v2Frame& frame = *tag.Frames[static_cast<size_t>(index)];
        frame.Stream.Assign(Ascii("abc"));
        frame.*c.flag = true;
        TMemoryStream out;
        ASSERT_EQ(tag.SaveToStream(out, 0), TAGWELL_SUCCESS);
        const Bytes& written = out.Bytes();
        ASSERT_GE(written.size(), 20u);
        // The flags follow the 10-byte tag header, the 4-byte identifier and the 4-byte size, so
        // they start at byte 18, high byte first.
        EXPECT_EQ((written[18] << 8) | written[19], c.bit);
        EXPECT_EQ(frame.Flags, c.bit);

        TID3v2Tag loaded;
        TMemoryStream in(written);
        ASSERT_EQ(loaded.LoadFromStream(in), TAGWELL_SUCCESS);
        ASSERT_EQ(loaded.FrameCount(), 1);
        EXPECT_EQ(loaded.Frames[0]->Flags, c.bit);
        // A flag without a bit is lost on saving, so there is nothing to expect back.
        if (c.bit != 0) {
            EXPECT_TRUE((*loaded.Frames[0]).*c.flag);
        }
    }
}
