// SPDX-License-Identifier: LGPL-2.1-or-later
// The exact bytes of the waveform cache of fixed generated signals, so that work on the speed of
// decoding and of the spectra cannot change a single byte unnoticed. The signals are made with
// integer arithmetic only (no libm), so they are the same on every machine; the MP3 case also
// depends on the installed lame and libmpg123. And the float samples the backend decodes through
// libsndfile are bit for bit those libsndfile's own float reading gives, in every encoding.
// Whichever FFT the engine is built with (FFTW or KissFFT), its spectra and cache bytes are those
// of the exact transform worked out here in double precision: spectra within float rounding, cache
// bytes equal except where the exact value lies at a byte boundary, where float rounding may tip
// a byte by one (such bytes are counted and printed).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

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

// Exact spectra of 512-frame blocks: the engine's definition (Hann window, scale 8 / N, magnitudes
// of the DFT) in double precision, straight from the sum.
class ExactSpectrum {
public:
    static constexpr size_t N = 512;
    ExactSpectrum() : window_(N), cos_(N), sin_(N) {
        for (size_t n = 0; n < N; ++n) {
            const double angle = 2 * std::numbers::pi * static_cast<double>(n) / N;
            window_[n] = 8.0 / N * (0.5 - 0.5 * std::cos(angle));
            cos_[n] = std::cos(angle);
            sin_[n] = std::sin(angle);
        }
    }
    // Channel c of the block at frame start (mixed when c is negative), windowed; zeros past the end.
    std::vector<double> Block(const std::vector<int16_t>& samples, uint32_t chans, size_t start, int c) const {
        const size_t frames = samples.size() / chans;
        std::vector<double> x(N, 0.0);
        for (size_t n = 0; n < N && start + n < frames; ++n) {
            double v = 0;
            if (c >= 0) {
                v = samples[(start + n) * chans + static_cast<size_t>(c)];
            } else {
                for (uint32_t k = 0; k < chans; ++k) v += samples[(start + n) * chans + k];
                v /= chans;
            }
            x[n] = v / 32768.0 * window_[n];
        }
        return x;
    }
    double Magnitude(const std::vector<double>& x, size_t k) const {
        double re = 0, im = 0;
        for (size_t n = 0; n < N; ++n) {
            re += x[n] * cos_[(k * n) % N];
            im -= x[n] * sin_[(k * n) % N];
        }
        return std::hypot(re, im);
    }

private:
    std::vector<double> window_, cos_, sin_;
};

// The cache bytes of a long stream before truncation: 16 x the sums of magnitudes, capped at 255.
std::vector<double> ExactCache(const std::vector<int16_t>& samples, uint32_t chans) {
    const ExactSpectrum exact;
    std::vector<double> out;
    const auto sum = [&](const std::vector<double>& x, size_t first, size_t count, size_t step) {
        double total = 0;
        for (size_t j = 0; j < count; ++j) total += exact.Magnitude(x, first + j * step);
        return std::min(16 * total, 255.0);
    };
    for (size_t start = 0; start < samples.size() / chans; start += ExactSpectrum::N) {
        if (chans == 2) {
            out.push_back(sum(exact.Block(samples, 2, start, 0), 0, 129, 1));
            out.push_back(sum(exact.Block(samples, 2, start, 1), 0, 128, 1));
        } else if (chans == 1) {
            const double even = sum(exact.Block(samples, 1, start, 0), 0, 128, 2);
            out.insert(out.end(), {even, even});
        } else {
            // Mixed: the even bins 0 to 254 (bin 256 is not among the 256 delivered), the odd ones.
            const std::vector<double> x = exact.Block(samples, chans, start, -1);
            out.push_back(sum(x, 0, 128, 2));
            out.push_back(sum(x, 1, 128, 2));
        }
    }
    return out;
}

struct Layout {
    const char* name;
    uint32_t chans;
    int64_t frames;
    friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};

class ExactCacheBytes : public EngineTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(ExactCacheBytes, MatchTheExactTransform) {
    const Layout& l = GetParam();
    const std::vector<int16_t> samples = Signal(l.chans, l.frames);
    const std::string file = Wav16(dir, "sig.wav", 44100, static_cast<uint16_t>(l.chans), samples);
    const auto result = ComputeSampleCache(std::filesystem::path(file).u16string(), 0, nullptr, nullptr);
    const std::vector<double> exact = ExactCache(samples, l.chans);
    ASSERT_EQ(result.cache.size(), exact.size());
    size_t atBoundary = 0;
    for (size_t i = 0; i < exact.size(); ++i) {
        const int expected = static_cast<int>(exact[i]);
        const int got = result.cache[i];
        if (got == expected) continue;
        // Only next to a whole number may the float sum land on the other side of it.
        const double whole = std::round(exact[i]);
        const bool boundary = std::fabs(exact[i] - whole) < 2e-3 && (got == whole || got == whole - 1);
        EXPECT_TRUE(boundary) << "byte " << i << ": " << got << ", exact value " << exact[i];
        atBoundary += boundary ? 1 : 0;
    }
    std::printf("%s (%s FFT): %zu of %zu bytes differ by one from the exact value's, at a byte boundary\n", l.name, QUAVEX_FFT_NAME,
                atBoundary, exact.size());
    RecordProperty("bytes_at_boundary", static_cast<int>(atBoundary));
    EXPECT_LE(atBoundary * 100, exact.size());  // a rare event, not a habit
}

INSTANTIATE_TEST_SUITE_P(Signals, ExactCacheBytes,
                         ::testing::Values(Layout{"Stereo", 2, 5 * 44100 + 123}, Layout{"Mono", 1, 5 * 44100 + 77},
                                           Layout{"FourChannels", 4, 3 * 44100 + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every magnitude of a spectrum request, per channel and mixed, is the exact one within float
// rounding (a wrong bin, scale or window is off by far more).
TEST_F(EngineTest, SpectraMatchTheExactTransform) {
    const std::vector<int16_t> samples = Signal(2, 4 * 512);
    const std::string file = Wav16(dir, "sig.wav", 44100, 2, samples);
    const ExactSpectrum exact;
    for (const bool individual : {true, false}) {
        SCOPED_TRACE(individual ? "per channel" : "mixed");
        const uint32_t h = StreamCreateFile(false, file.c_str(), 0, 0, AUDIO_STREAM_DECODE);
        ASSERT_NE(h, 0u);
        float got[512];
        for (size_t start = 0; start < 4 * 512; start += 512) {
            ASSERT_GT(ChannelGetData(h, got, AUDIO_DATA_FFT512 | (individual ? AUDIO_DATA_FFT_INDIVIDUAL : 0)), 0);
            for (int c = individual ? 0 : -1; c < (individual ? 2 : 0); ++c) {
                const std::vector<double> x = exact.Block(samples, 2, start, c);
                const size_t stride = individual ? 2 : 1, offset = individual ? static_cast<size_t>(c) : 0;
                for (size_t k = 0; k < 256; ++k) {
                    const double want = exact.Magnitude(x, k);
                    EXPECT_NEAR(got[k * stride + offset], want, 2e-6 + 2e-6 * want) << "block at " << start << " bin " << k;
                }
            }
        }
        StreamFree(h);
    }
}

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
