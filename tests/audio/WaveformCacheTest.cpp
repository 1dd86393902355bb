// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform cache: sizes, channel layout, the short-stream form, progress and cancellation.
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

#include "FileNames.h"
#include "TestMedia.h"

using namespace audio;
using namespace testmedia;

namespace {

std::u16string U16(const std::string& path) { return std::filesystem::path(path).u16string(); }

TEST_F(EngineTest, MonoPointsHaveEqualBytes) {
    const int64_t frames = 441000;
    const std::string wav = Sox(dir, "m.wav", 44100, 1, frames, "sine 200 vol 0.5");
    const auto result = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    // 16-bit mono: length / 512 bytes (1722), fewer than the 862 blocks would fill.
    ASSERT_EQ(result.cache.size(), 1722u);
    for (size_t i = 0; i < result.cache.size(); i += 2) ASSERT_EQ(result.cache[i], result.cache[i + 1]) << i;
    EXPECT_GT(result.cache[100], 0);
}

TEST_F(EngineTest, StereoPointsFollowTheirChannels) {
    const int64_t frames = 441000;
    // Left loud, right silent.
    const std::string wav = Sox(dir, "s.wav", 44100, 2, frames, "sine 200 sine 0 remix 1 2v0");
    const auto result = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    ASSERT_EQ(result.cache.size(), 2u * ((frames + 511) / 512));
    for (size_t i = 2; i + 2 < result.cache.size(); i += 2) {
        ASSERT_GT(result.cache[i], 10) << i;
        ASSERT_EQ(result.cache[i + 1], 0) << i;
    }
}

TEST_F(EngineTest, SpectrumBytesAreSixteenTimesTheSumCapped) {
    // A full-scale sine at a bin centre: 2 + 1 + 1 = 4, times 16 = 64.
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 4, "sine " + std::to_string(40 * 44100.0 / 512),
                                "-e floating-point -b 32");
    const auto quiet = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    ASSERT_GT(quiet.cache.size(), 20u);
    EXPECT_NEAR(quiet.cache[10], 64, 2);
    // Full-scale random signs: about 396 before the cap.
    std::mt19937 random(3);
    std::vector<int16_t> signs(2 * 44100 * 4);
    for (auto& v : signs) v = (random() & 1) ? 32000 : -32000;
    const auto loud = ComputeSampleCache(U16(Wav16(dir, "n.wav", 44100, 2, signs)), 0, nullptr, nullptr);
    ASSERT_GT(loud.cache.size(), 20u);
    EXPECT_EQ(loud.cache[10], 255);
}

TEST_F(EngineTest, FourChannelsUseTheMixedSpectrum) {
    const int64_t frames = 200000;
    const std::string wav = Sox(dir, "q.wav", 48000, 4, frames, "sine 300");
    const auto result = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    EXPECT_EQ(result.cache.size(), 2u * ((frames + 511) / 512));
    EXPECT_GT(result.cache[50], 0);
}

TEST_F(EngineTest, ShortStreamsUseTheSamples) {
    // 0.5 s stereo: below 2 x 128000 bytes. Left at 0.5, right at 0.25 (DC).
    std::vector<int16_t> samples;
    for (int i = 0; i < 22050; ++i) samples.insert(samples.end(), {16384, -8192});
    const std::string wav = Wav16(dir, "short.wav", 44100, 2, samples);
    const auto result = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    ASSERT_EQ(result.cache.size(), 2u * 22050);
    for (size_t i = 0; i < result.cache.size(); i += 2) {
        ASSERT_EQ(result.cache[i], 50) << i;
        ASSERT_EQ(result.cache[i + 1], 25) << i;
    }
}

// The limit of a stored cache: at least what is computed here, and within a small factor of it
// (the cache is planned for twice the 16-bit bytes, a float decoder's stream, and the 16-bit
// computation fills only part of its plan); nothing for a file that does not decode.
TEST_F(EngineTest, CacheLimitHoldsTheComputedCacheAndLittleMore) {
    struct Case {
        const char* name;
        uint32_t chans;
        int64_t frames;
    } cases[] = {{"short.wav", 2, 22050}, {"long.wav", 2, 441000}, {"mono.wav", 1, 441000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = Sox(dir, c.name, 44100, c.chans, c.frames, "sine 300");
        const size_t computed = ComputeSampleCache(U16(wav), 0, nullptr, nullptr).cache.size();
        const size_t limit = SampleCacheLimit(U16(wav));
        EXPECT_GE(limit, computed);
        EXPECT_LE(limit, 4 * computed + 10);
    }
    EXPECT_EQ(SampleCacheLimit(U16(dir.Path("missing.wav"))), 0u);
}

TEST_F(EngineTest, ProgressAndCancel) {
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 30, "sine 300");
    std::vector<int> percents;
    const auto result = ComputeSampleCache(U16(wav), 0, [&](int p) { percents.push_back(p); }, nullptr);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.back(), 90);
    EXPECT_LE(percents.back(), 100);
    EXPECT_EQ(percents.size(), result.cache.size() / 256);

    std::atomic<bool> cancel{false};
    const auto cancelled = ComputeSampleCache(U16(wav), 0, [&](int) { cancel = true; }, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.cache.empty());
    SampleCacheOptions keep;
    keep.keepPartialOnCancel = true;
    cancel = false;
    const auto partial = ComputeSampleCache(U16(wav), 0, [&](int) { cancel = true; }, &cancel, keep);
    EXPECT_EQ(partial.cache.size(), 256u);
    EXPECT_FALSE(partial.failed);
}

// The transforms run on a thread of the computation's own: a progress handler that throws ends the
// computation with its exception, after that thread (and only then), and the next one works.
TEST_F(EngineTest, ThrowingProgressHandlerEndsTheComputation) {
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 30, "sine 300");
    struct Stop {};
    int calls = 0;
    EXPECT_THROW(ComputeSampleCache(U16(wav), 0, [&](int) { ++calls, throw Stop{}; }, nullptr), Stop);
    EXPECT_EQ(calls, 1);
    const auto again = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    EXPECT_FALSE(again.failed);
    EXPECT_EQ(again.cache.size(), PlanSampleCache(U16(wav)).bytes);
}

TEST_F(EngineTest, ExceptionKeepsThePartComputedWhenAskedAndPassesOtherwise) {
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 30, "sine 300");
    const uint32_t decoder = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN);
    ASSERT_NE(decoder, 0u);
    const auto fail = [](int) { throw std::runtime_error("host handler failed"); };
    EXPECT_THROW(ComputeSampleCache(U16(wav), 0, fail, nullptr), std::runtime_error);
    SampleCacheOptions keep;
    keep.keepPartialOnError = true;
    keep.releaseSuppliedDecoder = false;
    const auto partial = ComputeSampleCache(u"", decoder, fail, nullptr, keep);
    ASSERT_TRUE(partial.error);
    EXPECT_THROW(std::rethrow_exception(partial.error), std::runtime_error);
    EXPECT_EQ(partial.cache.size(), 256u);  // the first progress report comes after 256 bytes
    EXPECT_TRUE(StreamFree(decoder)) << "the caller's decoder stays the caller's";
}

TEST_F(EngineTest, EngineFreedDuringTheComputationIsAFailureNotAShortCache) {
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 30, "sine 300");
    const auto result = ComputeSampleCache(U16(wav), 0, [&](int) { audio::Free(); }, nullptr);
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.cache.empty());
    ASSERT_TRUE(audio::Init(audio::AUDIO_DEVICE_NOSOUND));
    EXPECT_FALSE(ComputeSampleCache(U16(wav), 0, nullptr, nullptr).failed);
}

TEST_F(EngineTest, SuppliedDecoderAndModules) {
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 3, "sine 300");
    const uint32_t decoder = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN);
    const auto own = ComputeSampleCache(U16(wav), 0, nullptr, nullptr);
    const auto supplied = ComputeSampleCache(u"", decoder, nullptr, nullptr);
    EXPECT_EQ(own.cache, supplied.cache);
    EXPECT_EQ(ChannelIsActive(decoder), AUDIO_ACTIVE_STOPPED);
    EXPECT_FALSE(StreamFree(decoder));  // released by the computation

    const auto music = ComputeSampleCache(U16(ProTracker(dir, "t.mod")), 0, nullptr, nullptr);
    EXPECT_EQ(music.cache.size(), 2u * ((44100 * 768 / 100 + 511) / 512));
    const auto none = ComputeSampleCache(u"/no/such/file", 0, nullptr, nullptr);
    EXPECT_FALSE(none.hadDecoder);
    EXPECT_TRUE(none.cache.empty());
}

// The computation frees its channel with the free function of the channel's kind, so that a
// successful computation leaves no error code behind, for music as for streams.
TEST_F(EngineTest, FreeingTheChannelLeavesNoErrorCode) {
    const std::string mod = ProTracker(dir, "t.mod");
    const std::string wav = Sox(dir, "s.wav", 44100, 2, 44100 * 3, "sine 300");
    const uint32_t music = MusicLoad(false, mod.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN, 0);
    const uint32_t stream = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN);
    const struct {
        const char* what;
        std::u16string file;
        uint32_t decoder;
    } cases[] = {{"module file", U16(mod), 0}, {"stream file", U16(wav), 0}, {"supplied music", u"", music},
                 {"supplied stream", u"", stream}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = ComputeSampleCache(c.file, c.decoder, nullptr, nullptr);
        ASSERT_FALSE(result.cache.empty());
        EXPECT_EQ(ErrorGetCode(), AUDIO_OK);
    }
    EXPECT_FALSE(MusicFree(music));  // released by the computation
}

// The planned size is what a stored cache must measure to be current: it has to agree with the
// computation for every form (short and long streams, mono, stereo, more channels, MP3's gapless
// length, a length that is a whole number of blocks), and a file that does not decode has none.
TEST_F(EngineTest, PlannedSizeIsTheComputedSize) {
    const std::string notAudio = dir.Path("not-audio.mp3");
    std::ofstream(notAudio) << "plain text, no audio frames at all";
    const std::string files[] = {
        Sox(dir, "short-stereo.wav", 44100, 2, 20000),
        Sox(dir, "short-mono.wav", 8000, 1, 777),
        Sox(dir, "long-mono.wav", 44100, 1, 441001),
        Sox(dir, "long-stereo.wav", 44100, 2, 512 * 300),
        Sox(dir, "three.wav", 44100, 3, 200000, "sine 300 sine 500 sine 700"),
        testsupport::MakeMp3(dir, "vbr.mp3", 2, 4.3),
        testsupport::MakeMp3(dir, "mono.mp3", 1, 2.9),
        ProTracker(dir, "t.mod"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const SampleCacheSize plan = PlanSampleCache(U16(file));
        ASSERT_TRUE(plan.hadDecoder);
        EXPECT_EQ(plan.bytes, ComputeSampleCache(U16(file), 0, nullptr, nullptr).cache.size());
    }
    EXPECT_FALSE(PlanSampleCache(U16(notAudio)).hadDecoder);
    EXPECT_FALSE(PlanSampleCache(U16(dir.Path("missing.mp3"))).hadDecoder);
}

// A file name that is not UTF-8 (Latin-1 "café") reaches the engine as the library's UTF-16
// name, with lone surrogates for its bytes, and names that file.
TEST_F(EngineTest, NameThatIsNotUtf8OpensItsFile) {
    const std::string wav = Sox(dir, "plain.wav", 44100, 2, 44100, "sine 300");
    const std::string latin1 = dir.Path("caf\xe9.wav");
    std::filesystem::copy_file(wav, latin1);
    const std::u16string name = quavex::toolkit::FileNameToUnicode(latin1);
    const auto result = ComputeSampleCache(name, 0, nullptr, nullptr);
    EXPECT_TRUE(result.hadDecoder);
    EXPECT_EQ(result.cache, ComputeSampleCache(U16(wav), 0, nullptr, nullptr).cache);
    EXPECT_EQ(PlanSampleCache(name).bytes, result.cache.size());
}

// A stream whose header does not give its length (a FLAC whose STREAMINFO counts 0 samples) is
// decoded to its end: its cache and planned size are those of the same audio with a proper header,
// short (points from samples) and long (from spectra). The counting can be followed and cancelled.
TEST_F(EngineTest, StreamOfUnknownLengthGetsTheWholeCache) {
    for (const int64_t frames : {int64_t{20000}, int64_t{441000}}) {
        SCOPED_TRACE(frames);
        const std::string name = "s" + std::to_string(frames);
        const std::string known = Sox(dir, name + ".flac", 44100, 2, frames, "sine 300 sine 500");
        std::vector<uint8_t> bytes = ReadBytes(known);
        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
        // STREAMINFO's 36-bit sample count: the low nibble of byte 21 and bytes 22 to 25.
        bytes[21] &= 0xF0;
        std::fill(bytes.begin() + 22, bytes.begin() + 26, uint8_t{0});
        const std::string unknown = dir.Path(name + "-unknown.flac");
        WriteBytes(unknown, bytes);

        const auto expected = ComputeSampleCache(U16(known), 0, nullptr, nullptr);
        ASSERT_FALSE(expected.cache.empty());
        const auto result = ComputeSampleCache(U16(unknown), 0, nullptr, nullptr);
        EXPECT_TRUE(result.hadDecoder);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.cache, expected.cache);
        EXPECT_EQ(PlanSampleCache(U16(unknown)).bytes, expected.cache.size());
        EXPECT_EQ(SampleCacheLimit(U16(unknown)), SampleCacheLimit(U16(known)));
    }
    // While the length is counted, progress says 0 now and then, and a cancel there stops it.
    std::atomic<bool> cancel{false};
    std::vector<int> percents;
    const auto cancelled = ComputeSampleCache(U16(dir.Path("s441000-unknown.flac")), 0,
                                              [&](int p) {
                                                  percents.push_back(p);
                                                  cancel = true;
                                              },
                                              &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.cache.empty());
    EXPECT_EQ(percents, std::vector<int>{0});
}

// A stream longer than the cache's cap (just under 2 GiB of 16-bit samples, 3 h 23 min of stereo
// at 44.1 kHz) is decoded only as far as the cap: a 2 KB module that plays for five and a half
// hours gives the points of the capped length, as planned.
TEST_F(EngineTest, DecodingStopsAtTheCap) {
    const std::string mod = ProTracker(dir, "slow.mod", 128, true);
    const auto result = ComputeSampleCache(U16(mod), 0, nullptr, nullptr);
    const uint32_t music = MusicLoad(false, U16(mod).c_str(), 0, 0, AUDIO_STREAM_DECODE | AUDIO_UNICODE, 0);
    ASSERT_NE(music, 0u);
    AudioChannelInfo info{};
    ASSERT_TRUE(ChannelGetInfo(music, &info));
    ASSERT_GT(ChannelGetLength(music, AUDIO_POS_BYTE), int64_t{0x7FFFFFFF});
    MusicFree(music);
    const size_t cappedFrames = 0x7FFFFFFE / (size_t{info.chans} * 2);
    EXPECT_EQ(result.cache.size(), 2 * ((cappedFrames + 511) / 512));
    EXPECT_EQ(PlanSampleCache(U16(mod)).bytes, result.cache.size());
}

}  // namespace
