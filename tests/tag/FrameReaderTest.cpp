// SPDX-License-Identifier: LGPL-2.1-or-later
// The frame-at-a-time reader against the whole-tag reader on random and crafted tags, and its
// memory: no allocation per frame, nothing sized by what a crafted size field claims. The test
// program counts every allocation (its own operator new), so it is a program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "FrameReader.h"
#include "TempFolder.h"
#include "Tagwell.h"

namespace {
std::atomic<size_t> allocations{0}, allocatedBytes{0};
}  // namespace

// None of the replacements is inlined: the compiler would then see malloc() behind new, or free()
// behind delete, meet the other side's operator and warn of a mismatch.
[[gnu::noinline]] void* operator new(size_t size) {
    ++allocations;
    allocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace tagwell;

namespace {

std::string SyncSafeBytes(uint32_t n) {
    return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}

std::string BigEndian(uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

// A random tag: random identifiers, sizes, flags and payload bytes (FF and 00 frequent), with
// stray bytes between frames, an extended header, whole-tag unsynchronisation and a cut end now
// and then.
std::string RandomTag(std::mt19937& random) {
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    const uint8_t version = pick(2) ? 3 : 4;
    const bool extended = pick(4) == 0, unsynchronised = pick(4) == 0;
    std::string body;
    if (extended) body += version == 3 ? BigEndian(6) + std::string(6, '\0') : SyncSafeBytes(6) + "\x01" + std::string(1, '\0');
    const uint32_t frames = pick(12);
    for (uint32_t f = 0; f < frames; ++f) {
        if (pick(8) == 0) body += "zzzz";
        std::string id;
        for (int i = 0; i < 4; ++i) id.push_back(pick(3) ? char('A' + pick(26)) : char('0' + pick(10)));
        std::string payload;
        const uint32_t size = pick(5) == 0 ? 3000 + pick(3000) : pick(60);
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t kind = pick(6);
            payload.push_back(kind == 0 ? '\xFF' : kind == 1 ? '\0' : kind == 2 ? '\xE0' : char(random()));
        }
        const uint16_t flags = pick(3) == 0 ? static_cast<uint16_t>(random()) : 0;
        body += id + (version == 3 ? BigEndian(size) : SyncSafeBytes(size)) + char(flags >> 8) + char(flags) + payload;
    }
    body += std::string(pick(30), '\0');
    if (unsynchronised && version == 3) {
        std::string transformed;
        for (size_t i = 0; i < body.size(); ++i) {
            transformed.push_back(body[i]);
            if (body[i] == '\xFF' && (i + 1 == body.size() || body[i + 1] == '\0' || (uint8_t(body[i + 1]) & 0xE0) == 0xE0))
                transformed.push_back('\0');
        }
        body = transformed;
    }
    const char headerFlags = char((unsynchronised ? 0x80 : 0) | (extended ? 0x40 : 0));
    std::string tag = "ID3" + std::string{char(version), '\0', headerFlags} + SyncSafeBytes(uint32_t(body.size())) + body;
    if (pick(6) == 0) tag.resize(10 + pick(uint32_t(tag.size() - 9)));
    return tag + std::string(pick(2) ? 500 : 0, '\x55');
}

void ExpectSameFrame(const TID3v2Frame& a, const TID3v2Frame& b, const std::string& where) {
    EXPECT_EQ(a.ID, b.ID) << where;
    EXPECT_EQ(a.Size, b.Size) << where;
    EXPECT_EQ(a.Flags, b.Flags) << where;
    EXPECT_EQ(a.Compressed, b.Compressed) << where;
    EXPECT_EQ(a.Encrypted, b.Encrypted) << where;
    EXPECT_EQ(a.GroupingIdentity, b.GroupingIdentity) << where;
    EXPECT_EQ(a.Unsynchronised, b.Unsynchronised) << where;
    EXPECT_EQ(a.DataLengthIndicator, b.DataLengthIndicator) << where;
    EXPECT_EQ(a.GroupIdentifier, b.GroupIdentifier) << where;
    EXPECT_EQ(a.EncryptionMethod, b.EncryptionMethod) << where;
    EXPECT_EQ(a.DataLengthIndicatorValue, b.DataLengthIndicatorValue) << where;
    EXPECT_EQ(a.Stream.Bytes(), b.Stream.Bytes()) << where;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FrameReader, ReadsEveryFrameAsTheWholeTagReaderDoes) {
    testsupport::TempDir dir;
    std::mt19937 random(17);
    TID3v2FrameReader reader;  // one reader for every file, as a listing uses it
    for (int round = 0; round < 300; ++round) {
        const std::string where = "round " + std::to_string(round);
        const auto path = dir / ("tag" + std::to_string(round % 3) + ".mp3");
        WriteFile(path, RandomTag(random));
        const std::u16string name = Utf8ToUnicode(path.string());
        TID3v2Tag whole;
        const int32_t result = whole.LoadFromFile(name);
        ASSERT_EQ(reader.Open(name), result) << where;
        if (result != TAGWELL_SUCCESS) continue;
        EXPECT_EQ(reader.Tag().MajorVersion, whole.MajorVersion) << where;
        EXPECT_EQ(reader.Tag().Size, whole.Size) << where;
        EXPECT_EQ(reader.Tag().ExtendedHeader, whole.ExtendedHeader) << where;
        ASSERT_EQ(reader.CountFrames(), whole.FrameCount()) << where;
        // Every other file with payloads read in part first, then the rest.
        const bool inParts = round % 2 == 1;
        int32_t index = 0;
        while (inParts ? reader.Next(7) : reader.Next()) {
            ASSERT_LT(index, whole.FrameCount()) << where;
            if (inParts) {
                const TID3v2Frame& frame = reader.Frame();
                const bool plain = !frame.Compressed && !frame.Unsynchronised;
                EXPECT_EQ(reader.UnreadPayload() > 0, plain && whole.Frames[size_t(index)]->Stream.Size() > 7) << where;
                ASSERT_TRUE(reader.ReadRestOfPayload()) << where;
            }
            ExpectSameFrame(reader.Frame(), *whole.Frames[size_t(index)], where + " frame " + std::to_string(index));
            ++index;
        }
        EXPECT_EQ(index, whole.FrameCount()) << where;
        EXPECT_FALSE(reader.Next()) << where;
    }
}

// The allocations made while reading all frames of a tag of empty frames.
size_t AllocationsReading(TID3v2FrameReader& reader, const std::filesystem::path& path, uint32_t frames) {
    std::string body;
    for (uint32_t i = 0; i < frames; ++i) body += std::string("PRIV") + std::string(6, '\0');
    WriteFile(path, "ID3\3" + std::string(2, '\0') + SyncSafeBytes(uint32_t(body.size())) + body);
    EXPECT_EQ(reader.Open(Utf8ToUnicode(path.string())), TAGWELL_SUCCESS);
    const size_t before = allocations;
    uint32_t read = 0;
    while (reader.Next()) ++read;
    EXPECT_EQ(read, frames);
    return allocations - before;
}

TEST(FrameReader, ReadsManyFramesWithoutAnAllocationPerFrame) {
    testsupport::TempDir dir;
    TID3v2FrameReader reader;
    const size_t few = AllocationsReading(reader, dir / "few.mp3", 100);
    const size_t many = AllocationsReading(reader, dir / "many.mp3", 100000);
    EXPECT_LE(many, few + 2);
}

TEST(FrameReader, AllocatesNoMoreThanTheFileHoldsForCraftedSizes) {
    testsupport::TempDir dir;
    // Frames that claim the largest sizes in a small file, one after the other.
    std::string body;
    for (int i = 0; i < 50; ++i) body += std::string("GEOB") + BigEndian(0x7FFFFFFF) + std::string(2, '\0') + std::string(100, 'x');
    const auto path = dir / "crafted.mp3";
    WriteFile(path, "ID3\3" + std::string(2, '\0') + SyncSafeBytes(0x0FFFFFFF) + body);
    TID3v2FrameReader reader;
    const size_t before = allocatedBytes;
    ASSERT_EQ(reader.Open(Utf8ToUnicode(path.string())), TAGWELL_SUCCESS);
    EXPECT_EQ(reader.CountFrames(), 1);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Frame().Stream.Size(), int64_t(body.size() - 10));
    EXPECT_LE(allocatedBytes - before, 2 * body.size() + 256 * 1024);
}

}  // namespace
