// SPDX-License-Identifier: LGPL-2.1-or-later
// The memory a loaded tag takes: at most 4 x the tag's size and a small constant, whatever the
// number of its frames, through loading, editing one frame and saving. The test program counts
// the heap it holds (its own operator new and delete), so it is a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include "MediaFiles.h"
#include "TempFolder.h"
#include "Tagwell.h"

namespace {
std::atomic<size_t> heldBytes{0}, peakBytes{0};

void Held(size_t bytes) {
    const size_t now = heldBytes += bytes;
    size_t peak = peakBytes;
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

// None of the replacements is inlined: the compiler would then see malloc() behind new, or free()
// behind delete, meet the other side's operator and warn of a mismatch.
[[gnu::noinline]] void* operator new(size_t size) {
    if (void* p = std::malloc(size ? size : 1)) {
        Held(malloc_usable_size(p));
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p) heldBytes -= malloc_usable_size(p);
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { operator delete(p); }

using namespace tagwell;

namespace {

// A tag of count frames with a one-byte payload each, in the version given.
std::vector<uint8_t> ManyFrames(uint8_t version, uint32_t count) {
    std::vector<uint8_t> bytes{'I', 'D', '3', version, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) bytes.insert(bytes.end(), {'P', 'R', 'I', 'V', 0, 0, 0, 1, 0, 0, 0xFF});
    SyncSafe(static_cast<uint32_t>(bytes.size() - 10), bytes.data() + 6, 4);
    return bytes;
}

// The most heap held while body runs, beyond what was held before.
template <typename Body>
size_t PeakDuring(Body body) {
    const size_t before = heldBytes;
    peakBytes = before;
    body();
    return peakBytes - before;
}

constexpr uint32_t kFrames = 100000;
constexpr size_t kConstant = 256 * 1024;

TEST(TagMemory, ManyFramesTakeAtMostFourTimesTheTag) {
    for (const uint8_t version : {3, 4}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const testsupport::TempDir dir;
        const auto song = dir / "many.mp3";
        const std::vector<uint8_t> tag = ManyFrames(version, kFrames);
        std::vector<uint8_t> file = tag;
        file.insert(file.end(), 5000, 0xFF);  // audio, which no frame identifier starts
        testsupport::WriteBytes(song, file);
        const size_t limit = 4 * tag.size() + kConstant;

        TID3v2Tag loaded;
        EXPECT_LE(PeakDuring([&] { ASSERT_EQ(loaded.LoadFromFile(song.u16string()), TAGWELL_SUCCESS); }), limit);
        ASSERT_EQ(loaded.FrameCount(), int32_t(kFrames));
        EXPECT_EQ(loaded.Frames[kFrames - 1]->Stream.Size(), 1);
        // Editing one frame and saving (a rewrite: the tag grows) hold no more either.
        EXPECT_LE(PeakDuring([&] {
                      ASSERT_TRUE(loaded.SetUnicodeText("TIT2", u"Edited"));
                      ASSERT_EQ(loaded.SaveToFile(song.u16string()), TAGWELL_SUCCESS);
                  }),
                  limit);

        TID3v2Tag again;
        ASSERT_EQ(again.LoadFromFile(song.u16string()), TAGWELL_SUCCESS);
        ASSERT_EQ(again.FrameCount(), int32_t(kFrames + 1));
        EXPECT_EQ(again.GetUnicodeText("TIT2"), u"Edited");
        EXPECT_EQ(again.Frames[12345]->Stream.Bytes(), std::vector<uint8_t>{0xFF});
    }
}

// A version 2.3 tag unsynchronised as a whole is decoded for parsing: that copy counts too.
TEST(TagMemory, UnsynchronisedTagTakesAtMostFourTimesItsSize) {
    std::vector<uint8_t> tag = ManyFrames(3, kFrames);
    tag[5] = 0x80;
    TMemoryStream unsynchronised;
    {
        TMemoryStream body(std::vector<uint8_t>(tag.begin() + 10, tag.end()));
        ASSERT_TRUE(ApplyUnsynchronisationOnStream(body));
        std::vector<uint8_t> bytes(tag.begin(), tag.begin() + 10);
        SyncSafe(static_cast<uint32_t>(body.Size()), bytes.data() + 6, 4);
        bytes.insert(bytes.end(), body.View().begin(), body.View().end());
        unsynchronised.Assign(std::move(bytes));
    }
    TID3v2Tag loaded;
    EXPECT_LE(PeakDuring([&] { ASSERT_EQ(loaded.LoadFromStream(unsynchronised), TAGWELL_SUCCESS); }),
              4 * static_cast<size_t>(unsynchronised.Size()) + kConstant);
    ASSERT_EQ(loaded.FrameCount(), int32_t(kFrames));
    EXPECT_TRUE(loaded.Frames[7]->Unsynchronised);
    ASSERT_TRUE(loaded.Frames[7]->RemoveUnsynchronisation());
    EXPECT_EQ(loaded.Frames[7]->Stream.Bytes(), std::vector<uint8_t>{0xFF});
}

}  // namespace
