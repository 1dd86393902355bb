// SPDX-License-Identifier: LGPL-2.1-or-later
// The board shared by the selection-end synchronisation (engine thread) and the window thread,
// on the no-sound device: repeats played end to end from captured samples, outcomes that the
// window thread collects, stale outcomes dropped, and the two threads hammering one slot (run
// under the thread sanitizer in build-tsan).
#include <atomic>
#include <chrono>
#include <thread>

#include "../audio/TestMedia.h"
#include "playback/PlaybackSync.h"

using namespace audio;
using namespace testmedia;
using namespace std::chrono_literals;
using quavex::SelectionSyncBoard;

namespace {

void Proc(uint32_t sync, uint32_t channel, uint32_t, void* user) {
    static_cast<SelectionSyncBoard*>(user)->SelectionEnd(sync, channel);
}

struct RepeatCase {
    int64_t repeats;
    int passes;
    friend void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.repeats << " repeats, " << c.passes << " passes"; }
};

class PlaybackSyncTest : public EngineTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(PlaybackSyncTest, RepeatsEndToEndThenPausesAtTheEnd) {
    Capture capture(8.0);
    std::atomic<int> notified{0};
    SelectionSyncBoard board([&] { ++notified; });
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 20000).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const int64_t start = 3000 * 2, end = 7001 * 2;
    board.Arm(0, h, start, GetParam().repeats, false);
    const uint32_t sync = board.SetSync(h, end, Proc, &board);
    ASSERT_NE(sync, 0u);
    ASSERT_TRUE(ChannelSetPosition(h, start, AUDIO_POS_BYTE));
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_PAUSED; }));
    EXPECT_EQ(ChannelGetPosition(h, AUDIO_POS_BYTE), end);
    const std::vector<float> played = capture.Samples();
    ASSERT_EQ(played.size(), size_t(GetParam().passes) * 4001);
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(FrameOf(played[i]), 3000 + int(i % 4001)) << i;

    const SelectionSyncBoard::Pending pending = board.Take(0, h);
    ASSERT_TRUE(pending.Known);
    EXPECT_EQ(pending.RepeatsLeft, std::min<int64_t>(GetParam().repeats, 1));
    ASSERT_EQ(pending.Outcomes.size(), size_t(GetParam().passes));
    for (int i = 0; i + 1 < GetParam().passes; ++i) EXPECT_TRUE(pending.Outcomes[size_t(i)].Jumped);
    EXPECT_TRUE(pending.Outcomes.back().Paused);
    EXPECT_EQ(pending.Outcomes.back().Sync, sync);
    EXPECT_EQ(notified, GetParam().passes);
    // The last pass removed the synchronisation.
    EXPECT_FALSE(ChannelRemoveSync(h, sync));
    EXPECT_TRUE(board.Take(0, h).Outcomes.empty());
}

INSTANTIATE_TEST_SUITE_P(Repeats, PlaybackSyncTest,
                         ::testing::Values(RepeatCase{3, 3}, RepeatCase{1, 1}, RepeatCase{0, 1}, RepeatCase{2, 2}),
                         [](const auto& info) { return "Repeat" + std::to_string(info.param.repeats); });

TEST_F(EngineTest, SelectionFromByteZeroRunsOnAndRewindLoops) {
    Capture capture(8.0);
    SelectionSyncBoard board;
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 6000).c_str(), 0, 0, 0);
    board.Arm(0, h, 0, 1, false);
    board.SetSync(h, 1000 * 2, Proc, &board);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_STOPPED; }));
    EXPECT_EQ(capture.Samples().size(), 6000u);  // no pause at the end: on to the end of the stream
    const auto pending = board.Take(0, h);
    ASSERT_EQ(pending.Outcomes.size(), 1u);
    EXPECT_FALSE(pending.Outcomes[0].Paused);

    // With rewind, every pass jumps back to the start, without end.
    board.Arm(0, h, 0, 1, true);
    ASSERT_TRUE(ChannelPlay(h, true));
    ASSERT_TRUE(WaitFor([&] { return capture.Samples().size() >= 6000u + 5 * 1000; }));
    EXPECT_EQ(ChannelIsActive(h), AUDIO_ACTIVE_PLAYING);
    ASSERT_TRUE(ChannelStop(h));
    const auto played = capture.Samples();
    for (size_t i = 6000; i < played.size(); ++i) ASSERT_EQ(FrameOf(played[i]), int((i - 6000) % 1000)) << i;
}

TEST_F(EngineTest, OutcomesBeforeATouchAreDropped) {
    Capture capture(8.0);
    SelectionSyncBoard board;
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 6000).c_str(), 0, 0, 0);
    board.Arm(0, h, 200, 2, false);
    board.SetSync(h, 1000 * 2, Proc, &board);
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_PAUSED; }));
    board.Touch(0);  // the window thread began an operation of its own since
    const auto pending = board.Take(0, h);
    EXPECT_TRUE(pending.Known);
    EXPECT_TRUE(pending.Outcomes.empty());
    EXPECT_EQ(pending.RepeatsLeft, 1);
    // Another channel than the board's is not known.
    EXPECT_FALSE(board.Take(0, h + 1).Known);
    EXPECT_FALSE(board.Take(1, h).Known);
}

TEST_F(EngineTest, DestroyedBoardLeavesNoProcedureBehind) {
    Capture capture(8.0);
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 30000).c_str(), 0, 0, 0);
    auto board = std::make_unique<SelectionSyncBoard>();
    board->Arm(0, h, 100, 1000, false);
    const uint32_t sync = board->SetSync(h, 300 * 2, Proc, board.get());
    ASSERT_TRUE(ChannelPlay(h, false));
    ASSERT_TRUE(WaitFor([&] { return capture.Samples().size() > 2000; }));  // looping in the selection
    board.reset();  // while the procedure keeps firing
    EXPECT_FALSE(ChannelRemoveSync(h, sync));
    ASSERT_TRUE(WaitFor([&] { return ChannelIsActive(h) == AUDIO_ACTIVE_STOPPED; }));  // ran on to the end
}

// The engine repeats a tiny selection without end while the window thread moves the start,
// touches, collects and re-arms; the thread sanitizer watches the board.
TEST_F(EngineTest, BothThreadsOnOneSlot) {
    std::atomic<int> captured{0};
    NoSoundHooks hooks;
    hooks.speed = 2;
    hooks.capture = [&](uint32_t, const float*, size_t count, uint32_t) { captured += static_cast<int>(count); };
    SetNoSoundHooks(hooks);
    std::atomic<int> notified{0};
    SelectionSyncBoard board([&] { ++notified; });
    const uint32_t h = StreamCreateFile(false, Ramp(dir, 20000).c_str(), 0, 0, 0);
    constexpr int64_t kEndless = 1'000'000'000;
    board.Arm(0, h, 64, kEndless, false);
    uint32_t sync = board.SetSync(h, 4000, Proc, &board);
    ASSERT_TRUE(ChannelPlay(h, false));
    size_t outcomes = 0;
    for (int i = 0; i < 400; ++i) {
        board.Publish(0, h, 64 + 2 * (i % 50), i % 2 == 0, 1);
        if (i % 7 == 0) board.Touch(0);
        const auto pending = board.Take(0, h);
        EXPECT_TRUE(pending.Known);
        outcomes += pending.Outcomes.size();
        for (const auto& o : pending.Outcomes) EXPECT_TRUE(o.Jumped);
        if (i % 100 == 0) {
            board.RemoveSync(h, sync);
            board.Arm(0, h, 64, kEndless, false);
            sync = board.SetSync(h, 4000, Proc, &board);
        }
        std::this_thread::sleep_for(1ms);
    }
    ChannelStop(h);
    EXPECT_GT(notified, 0);
    EXPECT_GT(outcomes, 0u);
    EXPECT_EQ(ChannelGetLength(h, AUDIO_POS_BYTE), 40000);
}

}  // namespace
