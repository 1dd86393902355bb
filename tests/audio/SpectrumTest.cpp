// SPDX-License-Identifier: LGPL-2.1-or-later
// Spectra: the peak lands in the sine's bin, per channel or mixed, with the documented scale; on a
// playing channel the spectrum reads what was played without consuming it.
#include <algorithm>
#include <chrono>
#include <thread>

#include "TestMedia.h"

using namespace audio;
using namespace testmedia;

namespace {

constexpr double kBin = 44100.0 / 512;

size_t Peak(const float* values, size_t count, size_t stride) {
    size_t best = 0;
    for (size_t k = 0; k < count; ++k)
        if (values[k * stride] > values[best * stride]) best = k;
    return best;
}

TEST_F(EngineTest, SinePeaksInItsBin) {
    // Left channel at the centre of bin 40, right channel at bin 100.
    const std::string wav = Sox(dir, "two.wav", 44100, 2, 44100,
                                "sine " + std::to_string(40 * kBin) + " sine " + std::to_string(100 * kBin),
                                "-e floating-point -b 32");
    const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    float both[512];
    EXPECT_EQ(ChannelGetData(h, both, AUDIO_DATA_FFT512 | AUDIO_DATA_FFT_INDIVIDUAL), 512 * 2 * 2);
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), 512 * 4);
    EXPECT_EQ(Peak(both, 256, 2), 40u);
    EXPECT_EQ(Peak(both + 1, 256, 2), 100u);
    // The scale: a full-scale sine at a bin centre reads 2 there and 1 in each neighbour.
    EXPECT_NEAR(both[2 * 40], 2.0f, 0.05f);
    EXPECT_NEAR(both[2 * 41], 1.0f, 0.05f);
    EXPECT_LT(both[2 * 60], 0.01f);

    float mixed[256];
    EXPECT_EQ(ChannelGetData(h, mixed, AUDIO_DATA_FFT512), 512 * 2 * 2);
    EXPECT_NEAR(mixed[40], 1.0f, 0.05f);  // each channel contributes half
    EXPECT_NEAR(mixed[100], 1.0f, 0.05f);
}

TEST_F(EngineTest, PlayingChannelSpectrumDoesNotConsume) {
    const std::string wav = Sox(dir, "one.wav", 44100, 1, 44100 * 3, "sine " + std::to_string(64 * kBin));
    const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    float fft[256];
    EXPECT_EQ(ChannelGetData(h, fft, AUDIO_DATA_FFT512), 512 * 2);
    EXPECT_LT(*std::max_element(fft, fft + 256), 1e-6f);  // nothing played yet
    ASSERT_TRUE(ChannelPlay(h, false));
    while (ChannelGetPosition(h, AUDIO_POS_BYTE) < 4096) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ChannelPause(h);
    const int64_t pos = ChannelGetPosition(h, AUDIO_POS_BYTE);
    ChannelGetData(h, fft, AUDIO_DATA_FFT512);
    EXPECT_EQ(Peak(fft, 256, 1), 64u);
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), pos);
}

}  // namespace
