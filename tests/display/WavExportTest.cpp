// SPDX-License-Identifier: LGPL-2.1-or-later
// The WAV writer over a decode channel: header layouts, the exact range, cancellation, files
// that cannot be written and ranges too large for the format.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "WavExport.h"
#include "WavTestSupport.h"

using namespace audio;
using namespace quavex;
using testmedia::ReadBytes;
using testmedia::Sox;
using wavtest::U16;
using wavtest::U32;

// The engine on its no-sound device and a temporary folder.
class WavWriterTest : public testmedia::EngineTest {};

namespace {

constexpr uint32_t kDecode = AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN;

uint32_t Open(const std::string& file, uint32_t flags) { return StreamCreateFile(false, file.c_str(), 0, 0, flags); }

// Exports [start, end) of file into out through a fresh channel.
TWavExportResult Export(const std::string& file, uint32_t flags, const std::string& out, int64_t start, int64_t end,
                        const TWavExportHooks& hooks = {}) {
    const uint32_t h = Open(file, flags);
    EXPECT_NE(h, 0u) << file;
    if (start > 0) {
        EXPECT_TRUE(ChannelSetPosition(h, start, AUDIO_POS_BYTE));
    }
    const TWavExportResult r = ExportChannelToWav(h, out, end, hooks);
    StreamFree(h);
    return r;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

int FilesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

}  // namespace

struct LayoutCase {
    int rate;
    int chans;
    bool asFloat;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) {
        *os << c.rate << " Hz, " << c.chans << " ch, " << (c.asFloat ? "float" : "int16");
    }
};

class WavLayout : public WavWriterTest, public testing::WithParamInterface<LayoutCase> {};

// Every header field, read back by libsndfile and by sox, and the samples equal to the backend's
// own decode of the stream.
TEST_P(WavLayout, HeaderAndSamplesReadBackBySndfileAndSox) {
    const LayoutCase c = GetParam();
    const int64_t frames = 30011;
    const std::string in = Sox(dir, "in.wav", c.rate, c.chans, frames, "sine 300 sine 1234 sine 50 sine 777 sine 99 sine 2000");
    const uint32_t flags = kDecode | (c.asFloat ? AUDIO_SAMPLE_FLOAT : 0);
    const std::string out = dir.Path("out.wav");
    const TWavExportResult r = Export(in, flags, out, 0, 0);
    ASSERT_EQ(r.Status, TWavExportStatus::Written);

    const auto bytes = ReadBytes(out);
    const uint32_t header = c.asFloat ? 46 : 44;
    const uint32_t sample = c.asFloat ? 4 : 2;
    const uint32_t align = c.chans * sample;
    ASSERT_EQ(bytes.size(), header + frames * align);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(bytes, 16), c.asFloat ? 18u : 16u);
    EXPECT_EQ(U16(bytes, 20), c.asFloat ? 3 : 1);
    EXPECT_EQ(U16(bytes, 22), c.chans);
    EXPECT_EQ(U32(bytes, 24), uint32_t(c.rate));
    EXPECT_EQ(U32(bytes, 28), uint32_t(c.rate) * align);
    EXPECT_EQ(U16(bytes, 32), align);
    EXPECT_EQ(U16(bytes, 34), sample * 8);
    if (c.asFloat) {
        EXPECT_EQ(U16(bytes, 36), 0);
    }
    EXPECT_EQ(std::string(bytes.begin() + header - 8, bytes.begin() + header - 4), "data");
    EXPECT_EQ(U32(bytes, header - 4), bytes.size() - header);

    const auto expected = wavtest::DecodeRange(in, flags, 0, 0);
    ASSERT_EQ(expected.size(), size_t(frames) * align);
    EXPECT_TRUE(wavtest::DataOf(bytes, header) == expected);

    const wavtest::SndfileView sf = wavtest::ReadWithSndfile(out);
    ASSERT_TRUE(sf.opened);
    EXPECT_EQ(sf.channels, c.chans);
    EXPECT_EQ(sf.rate, c.rate);
    EXPECT_EQ(sf.frames, frames);
    EXPECT_EQ(sf.format & SF_FORMAT_SUBMASK, c.asFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    EXPECT_TRUE(sf.samples == expected);

    const wavtest::SoxView sx = wavtest::ReadWithSox(out, c.asFloat);
    EXPECT_EQ(sx.channels, std::to_string(c.chans));
    EXPECT_EQ(sx.rate, std::to_string(c.rate));
    EXPECT_EQ(sx.samples, std::to_string(frames));
    EXPECT_EQ(sx.bits, std::to_string(sample * 8));
    EXPECT_TRUE(sx.raw == expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavLayout,
                         testing::Values(LayoutCase{44100, 2, false}, LayoutCase{44100, 2, true},
                                         LayoutCase{96000, 2, false}, LayoutCase{22050, 1, false},
                                         LayoutCase{48000, 4, true}, LayoutCase{44100, 4, false},
                                         LayoutCase{48000, 6, false}),
                         [](const testing::TestParamInfo<LayoutCase>& i) {
                             return std::to_string(i.param.rate) + "Hz_" + std::to_string(i.param.chans) + "ch_" +
                                    (i.param.asFloat ? "float" : "int16");
                         });

// The file holds exactly the bytes [start, end) of the channel: an end at a block boundary, inside
// a block, before the first block ends, at the channel's end and beyond it.
TEST_F(WavWriterTest, ExportHoldsExactlyTheRequestedRange) {
    const int64_t frames = 50000;
    const std::string in = Sox(dir, "in.wav", 44100, 2, frames, "sine 300 sine 1234");
    const int64_t length = frames * 4;
    struct Range {
        int64_t start, end;
    };
    for (const Range range : {Range{0, WAV_EXPORT_BLOCK * 3}, Range{4000, 4000 + WAV_EXPORT_BLOCK * 2},
                              Range{4000, 4000 + WAV_EXPORT_BLOCK * 2 + 1236}, Range{8, 100},
                              Range{123456, length}, Range{123456, length + 99999}, Range{100, 101}}) {
        SCOPED_TRACE(std::to_string(range.start) + ".." + std::to_string(range.end));
        const std::string out = dir.Path("range.wav");
        ASSERT_EQ(Export(in, kDecode, out, range.start, range.end).Status, TWavExportStatus::Written);
        const auto bytes = ReadBytes(out);
        const int64_t end = std::min(range.end, length);
        const int64_t want = (end - range.start) / 4 * 4;  // whole frames only
        ASSERT_EQ(int64_t(bytes.size()), 44 + want);
        EXPECT_EQ(U32(bytes, 40), uint32_t(want));
        EXPECT_TRUE(wavtest::DataOf(bytes, 44) == wavtest::DecodeRange(in, kDecode, range.start, range.start + want));
    }
}

// An MP3's samples are the ones mpg123 writes for it, over the whole stream and over a range.
TEST_F(WavWriterTest, Mp3ExportMatchesMpg123) {
    const int64_t frames = 90000;
    const std::string wav = Sox(dir, "in.wav", 44100, 2, frames, "sine 300 sine 1234");
    const std::string mp3 = testmedia::Lame(dir, wav, "in.mp3", "-b 160");
    testmedia::Run("mpg123 -q -w " + dir.Path("ref.wav") + " " + mp3);
    const wavtest::SndfileView ref = wavtest::ReadWithSndfile(dir.Path("ref.wav"));
    ASSERT_TRUE(ref.opened);
    ASSERT_EQ(ref.frames, frames);

    const std::string out = dir.Path("out.wav");
    ASSERT_EQ(Export(mp3, kDecode, out, 0, 0).Status, TWavExportStatus::Written);
    const auto all = wavtest::DataOf(ReadBytes(out), 44);
    ASSERT_EQ(all.size(), ref.samples.size());
    // The backend decodes to float and rounds to 16 bits; mpg123's own 16-bit synthesis may land
    // one step away.
    auto sameSamples = [](const uint8_t* a, const uint8_t* b, size_t bytes) {
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            const int x = int16_t(a[i] | a[i + 1] << 8), y = int16_t(b[i] | b[i + 1] << 8);
            if (std::abs(x - y) > 1) return testing::AssertionFailure() << "sample " << i / 2 << ": " << x << " vs " << y;
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(sameSamples(all.data(), ref.samples.data(), all.size()));
    EXPECT_TRUE(wavtest::DecodeRange(mp3, kDecode, 0, 0) == all);

    const int64_t start = 40000 * 4, end = 70001 * 4;
    ASSERT_EQ(Export(mp3, kDecode, out, start, end).Status, TWavExportStatus::Written);
    const auto range = wavtest::DataOf(ReadBytes(out), 44);
    ASSERT_EQ(int64_t(range.size()), end - start);
    EXPECT_TRUE(sameSamples(range.data(), ref.samples.data() + start, range.size()));
}

// Cancelling keeps the blocks copied so far, with sizes that match the file; progress rises.
TEST_F(WavWriterTest, CancelledExportIsAShorterCompleteFile) {
    const std::string in = Sox(dir, "in.wav", 44100, 2, 200000);
    const std::string out = dir.Path("out.wav");
    int blocks = 0;
    std::vector<int> progress;
    TWavExportHooks hooks;
    hooks.BetweenBlocks = [&] { ++blocks; };
    hooks.Cancelled = [&] { return blocks == 5; };
    hooks.Progress = [&](int p) { progress.push_back(p); };
    const TWavExportResult r = Export(in, kDecode | AUDIO_SAMPLE_FLOAT, out, 0, 0, hooks);
    EXPECT_EQ(r.Status, TWavExportStatus::Cancelled);
    EXPECT_TRUE(r.Ok());
    const auto bytes = ReadBytes(out);
    EXPECT_EQ(bytes.size(), 46u + 5 * WAV_EXPORT_BLOCK);
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(U32(bytes, 42), bytes.size() - 46);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 5}));  // 20480 of 1600000 bytes a block, truncated
    EXPECT_EQ(FilesIn(std::string(std::filesystem::path(out).parent_path())), 2);  // in.wav, out.wav
}

// A write that fails (the file size limit standing in for a full disk) leaves the earlier file of
// that name byte for byte and no temporary file; an unwritable folder is a creation failure.
TEST_F(WavWriterTest, FailedWriteKeepsTheEarlierFile) {
    const std::string in = Sox(dir, "in.wav", 44100, 2, 100000);
    const std::string out = dir.Path("keep.wav");
    testmedia::WriteBytes(out, std::vector<uint8_t>(1000, 0x5A));
    ::chmod(out.c_str(), 0640);

    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TWavExportResult r = Export(in, kDecode, out, 0, 0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.Status, TWavExportStatus::WriteFailed);
    EXPECT_EQ(r.Error, EFBIG);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(ReadBytes(out), std::vector<uint8_t>(1000, 0x5A));
    EXPECT_EQ(FilesIn(std::string(std::filesystem::path(out).parent_path())), 2);

    // A folder that does not exist: nothing to create the file in.
    EXPECT_EQ(Export(in, kDecode, dir.Path("no/such/folder/x.wav"), 0, 0).Status, TWavExportStatus::CannotCreate);

    // A successful export over it keeps the file's permission bits; a new file gets the umask's.
    ASSERT_EQ(Export(in, kDecode, out, 0, 4000).Status, TWavExportStatus::Written);
    EXPECT_EQ(ReadBytes(out).size(), 44u + 4000);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(Export(in, kDecode, dir.Path("new.wav"), 0, 4000).Status, TWavExportStatus::Written);
    ASSERT_EQ(::stat(dir.Path("new.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// A range of more than 4 GB of samples cannot be described by the 32-bit size fields: refused
// before anything is written (a sparse Wave64 file of 5 GB of silence stands in for a long stream).
TEST_F(WavWriterTest, RangeBeyondThirtyTwoBitSizesIsRefused) {
    const std::string in = Sox(dir, "small.w64", 44100, 2, 2, "sine 440");
    std::vector<uint8_t> head = ReadBytes(in);
    ASSERT_GE(head.size(), 104u);
    head.resize(104);
    const uint64_t data = 5000000000ull;
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) head[at + i] = uint8_t(v >> (8 * i));
    };
    put64(0x10, 104 + data);
    put64(0x60, 24 + data);
    const std::string big = dir.Path("big.w64");
    testmedia::WriteBytes(big, head);
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(104 + data)), 0);

    const std::string out = dir.Path("out.wav");
    testmedia::WriteBytes(out, {1, 2, 3});
    const uint32_t h = Open(big, kDecode);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(ChannelGetLength(h, AUDIO_POS_BYTE), int64_t(data));
    EXPECT_EQ(ExportChannelToWav(h, out, 0).Status, TWavExportStatus::TooLarge);
    EXPECT_EQ(ReadBytes(out), (std::vector<uint8_t>{1, 2, 3}));
    // The largest range that fits is accepted up front (only its start is copied here).
    int blocks = 0;
    TWavExportHooks stop;
    stop.BetweenBlocks = [&] { ++blocks; };
    stop.Cancelled = [&] { return blocks == 1; };
    const int64_t fits = int64_t(WavMaxDataBytes(TWavFormat{44100, 2, false}));
    EXPECT_EQ(fits, 0xFFFFFFFFll + 8 - 44 - (0xFFFFFFFFll + 8 - 44) % 4);
    EXPECT_EQ(ExportChannelToWav(h, out, fits, stop).Status, TWavExportStatus::Cancelled);
    ASSERT_TRUE(ChannelSetPosition(h, 0, AUDIO_POS_BYTE));
    EXPECT_EQ(ExportChannelToWav(h, out, fits + 4).Status, TWavExportStatus::TooLarge);
    StreamFree(h);
}

// Not a channel: nothing is written.
TEST_F(WavWriterTest, NoChannelWritesNothing) {
    EXPECT_EQ(ExportChannelToWav(12345, dir.Path("x.wav"), 0).Status, TWavExportStatus::NoChannel);
    EXPECT_FALSE(Exists(dir.Path("x.wav")));
}
