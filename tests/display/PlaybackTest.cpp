// SPDX-License-Identifier: LGPL-2.1-or-later
// Playback of the component on the no-sound device, checked on the samples it plays: selection
// repeats end to end, the pause at the selection end, fade-in, pause and resume, the host's
// take-overs, the space key and the cursor following playback.
#include <chrono>

#include "AudioBackend.h"
#include "InteractionFixture.h"

using namespace quavex;
using namespace quavextest;

namespace {

using PlaybackTest = InteractionFixture;

struct RepeatCase {
    int64_t Repeat;
    int Passes;
    friend void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.Repeat << " repeats, " << c.Passes << " passes"; }
};

class SelectionRepeatTest : public InteractionFixture, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(SelectionRepeatTest, PlaysTheSelectionEndToEndThenPausesAtItsEnd) {
    Capture played(8.0);
    Open(Ramp(dir, 20000));
    const int64_t start = 3000 * 2, end = 7001 * 2;
    Item().SelectionStart = start;
    Item().SelectionEnd = end;
    comp->SetSelectionRepeat(GetParam().Repeat);
    comp->PlaySelection();
    EXPECT_TRUE(Item().PlayingSelection);
    EXPECT_EQ(Item().Playing, plPlaying);
    EXPECT_NE(Item().SyncSelEnd, 0u);
    ASSERT_TRUE(WaitFor([&] { return Item().Playing == plPaused; }));

    const uint32_t channel = Item().Channel;
    EXPECT_EQ(audio::ChannelIsActive(channel), audio::AUDIO_ACTIVE_PAUSED);
    EXPECT_EQ(audio::ChannelGetPosition(channel, audio::AUDIO_POS_BYTE), end);
    EXPECT_FALSE(Item().PlayingSelection);
    EXPECT_EQ(Item().SyncSelEnd, 0u);
    EXPECT_EQ(Item().SelectionRepeatCount, std::min<int64_t>(GetParam().Repeat, 1));
    // Exactly the selection's samples, pass after pass, not one past its end.
    const std::vector<float> samples = played.Samples();
    ASSERT_EQ(samples.size(), size_t(GetParam().Passes) * 4001);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(FrameOf(samples[i]), 3000 + int(i % 4001)) << i;
    // Nothing more is played.
    QTest::qWait(100);
    EXPECT_EQ(played.Count(), samples.size());
}

INSTANTIATE_TEST_SUITE_P(Repeats, SelectionRepeatTest,
                         ::testing::Values(RepeatCase{3, 3}, RepeatCase{1, 1}, RepeatCase{0, 1}),
                         [](const auto& info) { return "Repeat" + std::to_string(info.param.Repeat); });

TEST_F(PlaybackTest, SelectionFromByteZeroRunsOnPastItsEnd) {
    Capture played(8.0);
    Open(Ramp(dir, 12000));
    Item().SelectionStart = 0;
    Item().SelectionEnd = 2000 * 2;
    comp->SetSelectionRepeat(2);
    comp->PlaySelection();
    ASSERT_TRUE(WaitFor([&] { return audio::ChannelIsActive(Item().Channel) == audio::AUDIO_ACTIVE_STOPPED; }));
    // Two passes of the selection, then on to the end of the stream.
    const std::vector<float> samples = played.Samples();
    ASSERT_EQ(samples.size(), 2000u + 12000u);
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(FrameOf(samples[i]), int(i));
    for (size_t i = 2000; i < samples.size(); ++i) ASSERT_EQ(FrameOf(samples[i]), int(i - 2000));
    QTest::qWait(20);
    EXPECT_TRUE(Item().PlayingSelection);
    EXPECT_NE(Item().Playing, plPaused);
}

TEST_F(PlaybackTest, RewindReturnsToTheStartAfterTheLastPass) {
    Capture played(8.0);
    Open(Ramp(dir, 12000));
    Item().SelectionStart = 1000 * 2;
    Item().SelectionEnd = 3000 * 2;
    comp->SetSelectionRepeat(1);
    comp->SetSelectionRewind(true);
    comp->PlaySelection();
    ASSERT_TRUE(WaitFor([&] { return Item().Playing == plPaused; }));
    EXPECT_EQ(audio::ChannelGetPosition(Item().Channel, audio::AUDIO_POS_BYTE), 1000 * 2);
    EXPECT_EQ(played.Count(), 2000u);
}

TEST_F(PlaybackTest, MiddlePlayBehindTheSelectionEndRunsToTheStreamEnd) {
    Capture played(8.0);
    Open(Ramp(dir, 8000));
    Item().SelectionStart = 1000 * 2;
    Item().SelectionEnd = 2000 * 2;
    PlaybackTestPeer::PlayFrom(*comp, 5000 * 2, true);
    ASSERT_TRUE(WaitFor([&] { return audio::ChannelIsActive(Item().Channel) == audio::AUDIO_ACTIVE_STOPPED; }));
    const std::vector<float> samples = played.Samples();
    ASSERT_EQ(samples.size(), 3000u);
    EXPECT_EQ(FrameOf(samples.front()), 5000);
    EXPECT_EQ(Item().SelectionRepeatCount, 3);
}

TEST_F(PlaybackTest, FadeInSlidesTheVolumeUpOverOneSecond) {
    Open(MakeWav(dir, "tone.wav", 44100, 2, 4.0));
    EXPECT_EQ(Item().ChannelVol, 100);
    Item().ChannelVol = 0;  // replaced by 100 when playback starts
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(comp->PlayStream(0, 0, -1, true));
    EXPECT_EQ(Item().ChannelVol, 100);
    float volume = -1;
    ASSERT_TRUE(audio::ChannelGetAttribute(Item().Channel, audio::AUDIO_ATTRIB_VOL, &volume));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(volume, 100.0 * elapsed + 5.0);  // starts from silence
    QTest::qWait(1100);
    ASSERT_TRUE(audio::ChannelGetAttribute(Item().Channel, audio::AUDIO_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 100.0f);
    // Without fade-in the volume is set at once.
    ASSERT_TRUE(comp->StopStream(0));
    Item().ChannelVol = 40;
    ASSERT_TRUE(comp->PlayStream(0, 0, -1, false));
    ASSERT_TRUE(audio::ChannelGetAttribute(Item().Channel, audio::AUDIO_ATTRIB_VOL, &volume));
    EXPECT_EQ(volume, 40.0f);
}

TEST_F(PlaybackTest, PauseToggles) {
    Open(MakeWav(dir, "tone.wav", 44100, 2, 20.0));
    const uint32_t ch = Item().Channel;
    ASSERT_TRUE(comp->PlayStream(0, 0, -1, false));
    EXPECT_EQ(Item().Playing, plPlaying);
    EXPECT_TRUE(comp->PauseStream(0));
    EXPECT_EQ(Item().Playing, plPaused);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PAUSED);
    EXPECT_TRUE(comp->PauseStream(0));
    EXPECT_EQ(Item().Playing, plPlaying);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PLAYING);
    // A stopped channel recorded as paused is resumed: the recorded state decides.
    ASSERT_TRUE(comp->StopStream(0));
    EXPECT_EQ(Item().Playing, plStoped);
    Item().Playing = plPaused;
    EXPECT_TRUE(comp->PauseStream(0));
    EXPECT_EQ(Item().Playing, plPlaying);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PLAYING);
    // Pausing a stopped channel fails and records what the library reports.
    ASSERT_TRUE(comp->StopStream(0));
    EXPECT_FALSE(comp->PauseStream(0));
    EXPECT_EQ(Item().Playing, plStoped);
}

TEST_F(PlaybackTest, PlayStreamWithMinusOneResumesAPausedChannelOnly) {
    Open(MakeWav(dir, "tone.wav", 44100, 2, 20.0));
    const uint32_t ch = Item().Channel;
    std::vector<int64_t> positions;
    comp->SetOnPlay([&](QObject* sender, uint32_t index, uint32_t channel, int64_t position, int64_t, bool&) {
        EXPECT_EQ(sender, comp);
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(channel, ch);
        positions.push_back(position);
    });
    ASSERT_TRUE(comp->PlayStream(0, 4000, -1, false));
    ASSERT_TRUE(audio::ChannelPause(ch));
    const int64_t paused = audio::ChannelGetPosition(ch, audio::AUDIO_POS_BYTE);
    positions.clear();
    ASSERT_TRUE(comp->PlayStream(0, -1, -1, false));  // resumes where it was
    EXPECT_EQ(positions, std::vector<int64_t>{-1});
    EXPECT_EQ(Item().Playing, plPlaying);
    EXPECT_GE(audio::ChannelGetPosition(ch, audio::AUDIO_POS_BYTE), paused);
    // On a stopped channel: OnPlay twice, the position call fails, playback goes on from where it is.
    ASSERT_TRUE(comp->StopStream(0));
    const int64_t stopped = audio::ChannelGetPosition(ch, audio::AUDIO_POS_BYTE);
    positions.clear();
    ASSERT_TRUE(comp->PlayStream(0, -1, -1, false));
    EXPECT_EQ(positions, (std::vector<int64_t>{-1, -1}));
    EXPECT_GE(audio::ChannelGetPosition(ch, audio::AUDIO_POS_BYTE), stopped);
}

TEST_F(PlaybackTest, HostTakeOvers) {
    Open(MakeWav(dir, "tone.wav", 44100, 2, 5.0));
    // OnPlay handled by PlaySelection prevents everything, even opening the channel.
    audio::StreamFree(Item().Channel);
    Item().Channel = 0;
    int plays = 0;
    comp->SetOnPlay([&](QObject*, uint32_t, uint32_t channel, int64_t, int64_t, bool& handled) {
        ++plays;
        EXPECT_EQ(channel, 0u);
        handled = true;
    });
    comp->PlaySelection();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(Item().Channel, 0u);
    EXPECT_FALSE(Item().PlayingSelection);
    EXPECT_TRUE(comp->PlayStream(0, 0, -1, false));  // taken over counts as done
    // Without a handler a channel is opened and the selection plays; OnPlay is raised three times.
    plays = 0;
    comp->SetOnPlay([&](QObject*, uint32_t, uint32_t, int64_t, int64_t, bool&) { ++plays; });
    EXPECT_FALSE(comp->PlayStream(0, 0, -1, false));  // no channel yet: false after one event
    EXPECT_EQ(plays, 1);
    plays = 0;
    comp->PlaySelection();
    EXPECT_EQ(plays, 3);
    ASSERT_NE(Item().Channel, 0u);
    EXPECT_EQ(Item().Playing, plPlaying);
    EXPECT_TRUE(Item().PlayingSelection);

    // OnPause and OnStop handled: the channel is left alone.
    const uint32_t ch = Item().Channel;
    comp->SetOnPause([&](QObject* sender, uint32_t, uint32_t channel, bool& handled) {
        EXPECT_EQ(sender, comp);
        EXPECT_EQ(channel, ch);
        handled = true;
    });
    comp->SetOnStop([&](QObject*, uint32_t, uint32_t, bool& handled) { handled = true; });
    EXPECT_TRUE(comp->PauseStream(0));
    EXPECT_TRUE(comp->StopStream(0));
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PLAYING);
    EXPECT_EQ(Item().Playing, plPlaying);
    // Stopping keeps the selection-end synchronisation.
    comp->SetOnStop({});
    const uint32_t sync = Item().SyncSelEnd;
    ASSERT_NE(sync, 0u);
    EXPECT_TRUE(comp->StopStream(0));
    EXPECT_EQ(Item().Playing, plStoped);
    EXPECT_EQ(Item().SyncSelEnd, sync);
    EXPECT_TRUE(Item().PlayingSelection);
    EXPECT_TRUE(audio::ChannelRemoveSync(ch, sync));
    // Slots outside the list.
    EXPECT_FALSE(comp->PlayStream(5, 0, -1, false));
    EXPECT_FALSE(comp->StopStream(-1));
    EXPECT_FALSE(comp->PauseStream(1));
}

TEST_F(PlaybackTest, SpaceKeyPlaysPausesAndResumes) {
    Capture played(1.0);
    Open(MakeWav(dir, "tone.wav", 44100, 2, 20.0));
    const uint32_t ch = Item().Channel;
    Item().SelectionStart = 44100 * 4;
    Item().SelectionEnd = 44100 * 4 * 10;
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Space);  // stopped: plays the selection
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PLAYING);
    EXPECT_TRUE(Item().PlayingSelection);
    EXPECT_GE(audio::ChannelGetPosition(ch, audio::AUDIO_POS_BYTE), 44100 * 4);
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Space);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PAUSED);
    EXPECT_EQ(Item().Playing, plPaused);
    // Keys the panel gets (from the scene's surface) are the scroll bar's.
    QTest::keyClick(comp->PanelSample, Qt::Key_Space);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PLAYING);
    EXPECT_EQ(Item().Playing, plPlaying);
    // A handler of OnPause takes all three over; the scroll bar is its Sender.
    int pauses = 0;
    comp->SetOnPause([&](QObject* sender, uint32_t index, uint32_t channel, bool& handled) {
        EXPECT_EQ(sender, comp->ScrollBarSample);
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(channel, ch);
        ++pauses;
        handled = true;
    });
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Space);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_PLAYING);
    ASSERT_TRUE(comp->StopStream(0));
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Space);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_STOPPED);
    EXPECT_EQ(pauses, 2);
    // AllowQuickPlay off: space does nothing of this.
    comp->SetOnPause({});
    comp->SetAllowQuickPlay(false);
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Space);
    EXPECT_EQ(audio::ChannelIsActive(ch), audio::AUDIO_ACTIVE_STOPPED);
}

TEST_F(PlaybackTest, CursorFollowsPlaybackThroughTheScrollBar) {
    Open(MakeWav(dir, "tone.wav", 44100, 2, 60.0));
    const uint32_t ch = Item().Channel;
    const double length = static_cast<double>(Item().Length);
    Item().Zoom = 2.0;
    comp->SetActiveIndex(0);  // fits the scroll bar: Max 1200
    ASSERT_EQ(comp->ScrollBarSample->maximum(), 1200);
    comp->SetFollowCursor(true);
    const auto followed = [&](int64_t at) {
        EXPECT_TRUE(comp->PlayStream(0, at, -1, false));
        PlaybackTestPeer::UpdatePlaybackCursor(*comp, 0);
        return comp->ScrollBarSample->value();
    };
    // Second half: the view runs to the end with the cursor.
    const int64_t late = static_cast<int64_t>(length * 0.75) / 4 * 4;
    EXPECT_NEAR(followed(late), 600 * 0.75, 2);
    EXPECT_EQ(Item().Gfx_Pos, comp->ScrollBarSample->value() + 300);
    // First half: the cursor in the middle of the view.
    const int64_t early = static_cast<int64_t>(length * 0.4) / 4 * 4;
    EXPECT_NEAR(followed(early), 1200 * 0.4 - 300, 2);
    // Near the start the scroll bar stops at its minimum.
    EXPECT_EQ(followed(0), 0);
    // Not while paused, nor with FollowCursor off.
    comp->ScrollBarSample->setValue(100);
    ASSERT_TRUE(audio::ChannelPause(ch));
    PlaybackTestPeer::UpdatePlaybackCursor(*comp, 0);
    EXPECT_EQ(comp->ScrollBarSample->value(), 100);
    comp->SetFollowCursor(false);
    ASSERT_TRUE(audio::ChannelPlay(ch, false));
    PlaybackTestPeer::UpdatePlaybackCursor(*comp, 0);
    EXPECT_EQ(comp->ScrollBarSample->value(), 100);
    // A host's position is asked for on every frame.
    int64_t asked = 0;
    comp->SetOnNeedPlaybackPosition([&](QObject*, uint32_t index, int64_t& position) {
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(position, 0);
        ++asked;
        position = Item().Length;
    });
    comp->SetFollowCursor(true);
    PlaybackTestPeer::UpdatePlaybackCursor(*comp, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(comp->ScrollBarSample->value(), 100);  // the host's position does not scroll
}

}  // namespace
