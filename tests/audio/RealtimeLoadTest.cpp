// SPDX-License-Identifier: LGPL-2.1-or-later
// The output under the window thread's load: positions, states and spectra polled about once a
// millisecond while channels play, start, seek, pause and stop, and one channel repeats a
// selection through its synchronisation. The repeat must stay sample exact (not one frame past
// the selection's end); the output's late and missed passes are printed (timing on a shared
// machine is no pass criterion; the benchmark quotes them). Under the thread sanitizer this is
// where a race between the output, the feeder and the callers shows.
#include <cstdio>
#include <mutex>
#include <thread>

#include "TestMedia.h"
#include "WindowLoad.h"

using namespace audio;
using namespace testmedia;

namespace {

TEST_F(EngineTest, SelectionRepeatStaysExactUnderWindowLoad) {
    const windowload::Result r = windowload::Run(dir.Path(""), 25, 2.0);
    ASSERT_TRUE(r.mediaMade);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.repeats, 25);
    EXPECT_EQ(r.played, 25u * 4001);
    EXPECT_EQ(r.wrongFrames, 0u);
    EXPECT_EQ(r.finalPosition, 9001 * 2);
    EXPECT_GT(r.polls, 10u);
    EXPECT_GT(r.stats.passes, 10u);
    std::printf("output passes %llu, late %llu, missed %llu, longest pass %.3f ms; %llu polls, %llu controls\n",
                static_cast<unsigned long long>(r.stats.passes), static_cast<unsigned long long>(r.stats.late),
                static_cast<unsigned long long>(r.stats.missed), r.stats.longestPassMs,
                static_cast<unsigned long long>(r.polls), static_cast<unsigned long long>(r.controls));
}

// Playing channels are decoded a little ahead; a synchronisation set inside what is already
// decoded still runs before its frame is played: here it pauses exactly there. Inside the
// procedure the position is the synchronisation's own.
struct Fired {
    std::atomic<int> count{0};
    std::atomic<int64_t> position{-1};
};

void PauseHere(uint32_t, uint32_t channel, uint32_t, void* user) {
    auto* fired = static_cast<Fired*>(user);
    ++fired->count;
    fired->position = ChannelGetPosition(channel, AUDIO_POS_BYTE);
    ChannelPause(channel);
}

TEST_F(EngineTest, SyncSetInsideTheDecodedAheadPartStillRunsFirst) {
    std::mutex mutex;
    std::vector<float> played;
    NoSoundHooks hooks;
    hooks.capture = [&](uint32_t, const float* frames, size_t count, uint32_t) {
        std::lock_guard lock(mutex);
        played.insert(played.end(), frames, frames + count);
    };
    SetNoSoundHooks(hooks);
    const std::string ramp = dir.Path("ramp.wav");
    ASSERT_TRUE(windowload::detail::MonoRamp(ramp, 29000));
    const uint32_t h = StreamCreateFile(false, ramp.c_str(), 0, 0, 0);
    ASSERT_TRUE(ChannelPlay(h, false));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ChannelGetPosition(h, AUDIO_POS_BYTE) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // 1500 frames (34 ms) past what has been played: decoded already, not played yet.
    const int64_t frame = ChannelGetPosition(h, AUDIO_POS_BYTE) / 2 + 1500;
    ASSERT_LT(frame, 29000);
    Fired fired;
    ASSERT_NE(ChannelSetSync(h, AUDIO_SYNC_POS, frame * 2, PauseHere, &fired), 0u);
    while (ChannelIsActive(h) == AUDIO_ACTIVE_PLAYING && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(fired.count, 1);
    EXPECT_EQ(fired.position, frame * 2);
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_PAUSED);
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), frame * 2);
    std::lock_guard lock(mutex);
    ASSERT_EQ(played.size(), static_cast<size_t>(frame));
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(std::lround(played[i] * 32768.0f), long(i)) << i;
}

}  // namespace
