// SPDX-License-Identifier: LGPL-2.1-or-later
// The backend used from several threads at once, as the application does: waveform caches computed
// on workers while a channel plays on the device thread and the main thread polls and changes it,
// and decoding channels made and freed alongside. Run under the thread sanitizer (build-tsan), this
// is where races show; elsewhere it checks that the results do not depend on the company.
#include <atomic>
#include <thread>

#include "TestMedia.h"

using namespace audio;
using namespace testmedia;

namespace {

void CountSync(uint32_t, uint32_t, uint32_t, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

TEST_F(EngineTest, ConcurrentCachesPlaybackAndChannels) {
    const std::string wav = Sox(dir, "w.wav", 44100, 2, 44100 * 6, "sine 300 sine 500");
    const std::string mp3 = Lame(dir, wav, "w.mp3", "-b 128");
    const std::u16string wav16 = std::filesystem::path(wav).u16string(), mp316 = std::filesystem::path(mp3).u16string();
    const auto wavAlone = ComputeSampleCache(wav16, 0, nullptr, nullptr).cache;
    const auto mp3Alone = ComputeSampleCache(mp316, 0, nullptr, nullptr).cache;

    std::atomic<int> captured{0}, syncs{0};
    NoSoundHooks hooks;
    hooks.speed = 8;
    hooks.capture = [&](uint32_t, const float*, size_t count, uint32_t) { captured += static_cast<int>(count); };
    SetNoSoundHooks(hooks);
    const uint32_t playing = StreamCreateFile(false, wav.c_str(), 0, 0, 0);
    ASSERT_NE(playing, 0u);
    ASSERT_NE(ChannelSetSync(playing, AUDIO_SYNC_POS, 44100 * 4, CountSync, &syncs), 0u);
    ASSERT_TRUE(ChannelPlay(playing, false));

    std::atomic<bool> stop{false}, cancel{false};
    TID3v2SampleCache wavCache, mp3Cache;
    SampleCacheResult cancelled;
    std::vector<std::thread> workers;
    workers.emplace_back([&] { wavCache = ComputeSampleCache(wav16, 0, [](int) {}, nullptr).cache; });
    workers.emplace_back([&] { mp3Cache = ComputeSampleCache(mp316, 0, nullptr, nullptr).cache; });
    workers.emplace_back([&] { cancelled = ComputeSampleCache(wav16, 0, [&](int) { cancel = true; }, &cancel); });
    workers.emplace_back([&] {
        while (!stop) {
            const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE);
            float fft[512];
            ChannelGetData(h, fft, AUDIO_DATA_FFT512 | AUDIO_DATA_FFT_INDIVIDUAL);
            StreamFree(h);
        }
    });
    for (int i = 0; i < 200 && ChannelIsActive(playing) == AUDIO_ACTIVE_PLAYING; ++i) {
        float fft[256];
        ChannelGetData(playing, fft, AUDIO_DATA_FFT512);
        ChannelGetPosition(playing, AUDIO_POS_BYTE);
        if (i % 20 == 0) ChannelSlideAttribute(playing, AUDIO_ATTRIB_VOL, static_cast<float>(50 + i % 50), 30);
        if (i == 50) ChannelPause(playing);
        if (i == 60) ChannelPlay(playing, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (size_t w = 0; w < 3; ++w) workers[w].join();
    stop = true;
    workers[3].join();

    EXPECT_EQ(wavCache, wavAlone);
    EXPECT_EQ(mp3Cache, mp3Alone);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_GT(captured.load(), 0);
    EXPECT_TRUE(StreamFree(playing));
}

}  // namespace
