// SPDX-License-Identifier: LGPL-2.1-or-later
// The exact bytes of the waveform cache of fixed generated signals, so that work on the speed of
// decoding and of the spectra cannot change a single byte unnoticed. The signals are made with
// integer arithmetic only (no libm), so they are the same on every machine; the MP3 case also
// depends on the installed lame and libmpg123. And the float samples the backend decodes through
// libsndfile are bit for bit those libsndfile's own float reading gives, in every encoding.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TestMedia.h"

using namespace audio;
using namespace testmedia;

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Chords of saw and triangle waves with an attack-decay envelope every 0.3 s, quiet noise, a
// stretch of silence and a stretch driven into the 255 cap; each channel gets its own mix.
std::vector<int16_t> Signal(uint32_t chans, int64_t frames) {
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * chans);
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t inNote = i % 13230;
        const int64_t env = inNote < 441 ? inNote * 256 / 441 : std::max<int64_t>(0, 256 - (inNote - 441) * 256 / 12789);
        for (uint32_t c = 0; c < chans; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const int64_t p1 = 200 + 37 * c, p2 = 83 + 11 * c;
            const int64_t saw = (i % p1) * 2 * 8000 / p1 - 8000;
            const int64_t t = i % p2;
            const int64_t tri = (t < p2 / 2 ? t : p2 - t) * 4 * 6000 / p2 - 6000;
            int64_t v = (saw + tri) * env / 256 + static_cast<int32_t>(noise >> 16) / 64 - 512;
            if (i >= frames / 2 && i < frames / 2 + 20000) v = 0;            // silence
            if (i >= frames / 4 && i < frames / 4 + 8000) v = (noise & 0x10000) ? 32000 : -32000;  // capped
            out.push_back(static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)));
        }
    }
    return out;
}

struct Pinned {
    const char* name;
    uint32_t chans;
    int64_t frames;
    bool mp3;
    size_t size;
    uint64_t hash;
    friend void PrintTo(const Pinned& p, std::ostream* os) { *os << p.name; }
};

class CacheBytes : public EngineTest, public ::testing::WithParamInterface<Pinned> {};

TEST_P(CacheBytes, AreUnchanged) {
    const Pinned& p = GetParam();
    std::string file = Wav16(dir, "sig.wav", 44100, static_cast<uint16_t>(p.chans), Signal(p.chans, p.frames));
    if (p.mp3) file = Lame(dir, file, "sig.mp3", "-V 2");
    const auto result = ComputeSampleCache(std::filesystem::path(file).u16string(), 0, nullptr, nullptr);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(result.cache)));
    EXPECT_EQ(result.cache.size(), p.size);
    EXPECT_EQ(Fnv1a(result.cache), p.hash) << "cache hash 0x" << hex;
    // The signal reaches many byte values, so that the pin means something.
    std::vector<bool> seen(256);
    for (uint8_t b : result.cache) seen[b] = true;
    EXPECT_GE(std::count(seen.begin(), seen.end(), true), 25);
}

INSTANTIATE_TEST_SUITE_P(Signals, CacheBytes,
                         ::testing::Values(Pinned{"Stereo", 2, 5 * 44100 + 123, false, 862, 0x15532057bcabd7e9ull},
                                           Pinned{"Mono", 1, 5 * 44100 + 77, false, 862, 0xa31d2110b8361d73ull},
                                           Pinned{"FourChannels", 4, 3 * 44100 + 5, false, 518, 0x712d0e2719d9a453ull},
                                           Pinned{"ShortStereo", 2, 30000, false, 60000, 0xde27d28638a21515ull},
                                           Pinned{"StereoMp3", 2, 5 * 44100 + 123, true, 862, 0xb4239e5f661efdbbull}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Encoding {
    const char* name;
    const char* options;  // sox output options
    const char* extension;
    friend void PrintTo(const Encoding& e, std::ostream* os) { *os << e.name; }
};

class SndfileSamples : public EngineTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(SndfileSamples, AreBitForBitLibsndfiles) {
    const Encoding& e = GetParam();
    const std::string wav = Wav16(dir, "sig.wav", 44100, 2, Signal(2, 30011));
    const std::string file = dir.Path(std::string("out.") + e.extension);
    // The volume change fills the low bits of the wider encodings.
    testmedia::Run("sox -D " + wav + " " + e.options + " " + file + " vol 0.77");

    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr);
    std::vector<float> expected(static_cast<size_t>(info.frames) * 2);
    ASSERT_EQ(sf_readf_float(sf, expected.data(), info.frames), info.frames);
    sf_close(sf);

    const uint32_t h = StreamCreateFile(false, file.c_str(), 0, 0, AUDIO_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    std::vector<float> got(expected.size() + 1000);
    size_t filled = 0;
    int64_t bytes = 0;
    // Odd request sizes, so that reads do not line up with the decoder's own.
    while ((bytes = ChannelGetData(h, got.data() + filled, AUDIO_DATA_FLOAT | (1000 * 8))) > 0)
        filled += static_cast<size_t>(bytes) / sizeof(float);
    StreamFree(h);
    ASSERT_EQ(filled, expected.size());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), expected.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SndfileSamples,
                         ::testing::Values(Encoding{"Pcm16", "-b 16", "wav"}, Encoding{"Pcm24", "-b 24", "wav"},
                                           Encoding{"Pcm32", "-b 32", "wav"},
                                           Encoding{"Float", "-e floating-point -b 32", "wav"},
                                           Encoding{"Unsigned8", "-e unsigned -b 8", "wav"},
                                           Encoding{"AiffPcm16", "-b 16", "aiff"}, Encoding{"AiffPcm32", "-b 32", "aiff"},
                                           Encoding{"Flac16", "-b 16", "flac"}, Encoding{"Flac24", "-b 24", "flac"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
