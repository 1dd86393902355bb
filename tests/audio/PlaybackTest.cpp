// SPDX-License-Identifier: LGPL-2.1-or-later
// Playback on the no-sound device: states, volume, synchronisations and a selection repeated end
// to end, checked on the samples the device renders.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "TestMedia.h"

using namespace audio;
using namespace testmedia;
using namespace std::chrono_literals;

namespace {

// Passed to the synchronisation by address, so it must outlive the playback. The counters are
// atomic because the procedure changes them while the test thread waits; channel and start are set
// before playing begins.
struct Selection {
    uint32_t channel = 0;
    int64_t start = 0;
    std::atomic<int> repeats{3};
    std::atomic<int> fired{0};
};

void SelectionEnd(uint32_t, uint32_t channel, uint32_t, void* user) {
    auto* s = static_cast<Selection*>(user);
    ++s->fired;
    // Counts passes played, not jumps back: from 3, the first two calls seek to the start and the
    // third pauses.
    if (--s->repeats > 0) {
        ChannelSetPosition(channel, s->start, AUDIO_POS_BYTE);
        // Covers a selection that ends where the channel does: it may have stopped by now, and a
        // seek alone would not set it going again.
        if (ChannelIsActive(channel) == AUDIO_ACTIVE_STOPPED) ChannelPlay(channel, false);
    } else {
        ChannelPause(channel);
    }
}

TEST_F(EngineTest, SelectionRepeatsEndToEndWithoutOvershoot) {
    Capture capture(8.0);
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 29000).c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u);
    Selection selection;
    selection.channel = h;
    selection.start = 5000 * 4;
    // The end is exclusive: frames 5000 to 9000 are heard, 4001 a pass. A mono float frame is 4
    // bytes.
    const int64_t end = 9001 * 4;
    const uint32_t sync = ChannelSetSync(h, AUDIO_SYNC_POS, end, SelectionEnd, &selection);
    ASSERT_NE(sync, 0u);
    ASSERT_TRUE(ChannelSetPosition(h, selection.start, AUDIO_POS_BYTE));
    ASSERT_TRUE(ChannelPlay(h, false));
    // The last call of the procedure pauses the channel, so this state means that all the repeats
    // are done.
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_PAUSED; }));
    EXPECT_EQ(selection.fired, 3);
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), end);
    const std::vector<float> played = capture.Samples();
    // Three passes make 12003 frames, with no gap, overlap or extra frame at the joins.
    ASSERT_EQ(played.size(), 3u * 4001);
    // The ramp lets each sample tell its frame: index 4000 must be frame 9000, and index 4001
    // frame 5000 again.
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(FrameOf(played[i]), 5000 + int(i % 4001)) << i;
    EXPECT_TRUE(ChannelRemoveSync(h, sync));
    EXPECT_FALSE(ChannelRemoveSync(h, sync));
}

TEST_F(EngineTest, RemovedSyncNoLongerFires) {
    Capture capture(8.0);
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 8000).c_str(), 0, 0, 0);
    Selection selection;
    // Lies at frame 2000 of 8000, in 16-bit mono, so playback is sure to pass it. Had it fired,
    // the seek back would also have made the capture longer than the file.
    const uint32_t sync = ChannelSetSync(h, AUDIO_SYNC_POS, 2000 * 2, SelectionEnd, &selection);
    ASSERT_TRUE(ChannelRemoveSync(h, sync));
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_STOPPED; }));
    EXPECT_EQ(selection.fired, 0);
    EXPECT_EQ(capture.Samples().size(), 8000u);  // played to its end
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), 8000 * 2);
}

TEST_F(EngineTest, PauseResumeStop) {
    const std::string wav = Sox(dir, "s.wav", 48000, 2, 48000 * 4);
    const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_STOPPED);
    // A channel that is not playing cannot be paused.
    EXPECT_FALSE(ChannelPause(h));
    ASSERT_TRUE(ChannelPlay(h, false));
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_PLAYING);
    // Waits until the position has moved, so that the pause is tested in the middle of the sound
    // and not at zero.
    ASSERT_TRUE(WaitFor([&] { return ChannelGetPosition(h, AUDIO_POS_BYTE) > 0; }));
    ASSERT_TRUE(ChannelPause(h));
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_PAUSED);
    const int64_t paused = ChannelGetPosition(h, AUDIO_POS_BYTE);
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), paused);
    ASSERT_TRUE(ChannelPlay(h, false));  // resumes where it paused
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_PLAYING);
    ASSERT_TRUE(WaitFor([&] { return ChannelGetPosition(h, AUDIO_POS_BYTE) > paused; }));
    const auto start = std::chrono::steady_clock::now();
    const int64_t from = ChannelGetPosition(h, AUDIO_POS_BYTE);
    std::this_thread::sleep_for(200ms);
    // Plays at its own rate: 48000 frames of 4 bytes a second.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Compares against the time measured, not the 200 ms asked for, since a sleep may last longer.
    // At 192000 bytes a second, 200 ms is 38400 bytes.
    EXPECT_NEAR(double(ChannelGetPosition(h, AUDIO_POS_BYTE) - from) / (48000 * 4), seconds, 0.05);
    ASSERT_TRUE(ChannelStop(h));
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_STOPPED);
    EXPECT_TRUE(ChannelUpdate(h, 0));
    // A decoding channel cannot be played.
    const uint32_t d = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_STREAM_DECODE);
    EXPECT_FALSE(ChannelPlay(d, false));
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_DECODE);
    // A decoding channel with data left reports playing although it was never started.
    EXPECT_EQ(ChannelIsActive(d), AUDIO_ACTIVE_PLAYING);
}

TEST_F(EngineTest, PlaysToTheEndAndStops) {
    Capture capture(4.0);
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 4410).c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_STOPPED; }));
    const auto played = capture.Samples();
    ASSERT_EQ(played.size(), 4410u);
    // The right count could hide a lost start and a repeated end, so the last frame is checked by
    // its value too.
    EXPECT_EQ(FrameOf(played.back()), 4409);
}

TEST_F(EngineTest, VolumeAndSlide) {
    Capture capture(1.0);
    // A square wave sits at its peak nearly all the time, so the captured peak gives the volume
    // factor directly.
    const std::string wav = Sox(dir, "s.wav", 44100, 1, 44100 * 4, "square 100", "-e floating-point -b 32");
    const uint32_t h = StreamCreateFile(false, wav.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT);
    float volume = 0;
    ASSERT_TRUE(ChannelGetAttribute(h, AUDIO_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 100.0f);
    // Set before playing starts, so no sample at full volume gets into the capture and spoils the
    // peak.
    ASSERT_TRUE(ChannelSetAttribute(h, AUDIO_ATTRIB_VOL, 50));
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return capture.Samples().size() > 2000; }));
    float peak = 0;
    for (float v : capture.Samples()) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    ASSERT_TRUE(ChannelSlideAttribute(h, AUDIO_ATTRIB_VOL, 100, 400));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(ChannelGetAttribute(h, AUDIO_ATTRIB_VOL, &volume));
    // Halfway through the slide from 50 to 100 the volume should be near 75; the wide bounds allow
    // for a sleep that runs long.
    EXPECT_GT(volume, 55.0f);
    EXPECT_LT(volume, 95.0f);
    ASSERT_TRUE(WaitFor([&] {
        float v = 0;
        ChannelGetAttribute(h, AUDIO_ATTRIB_VOL, &v);
        // Compares exactly, so the slide has to finish on its target and not merely close to it.
        return v == 100.0f;
    }));
    EXPECT_FALSE(ChannelSetAttribute(h, 99, 1));
}

}  // namespace
