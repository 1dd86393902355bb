// SPDX-License-Identifier: LGPL-2.1-or-later
// Stream slots: opening, closing, finding, slot numbers outside the list, and the amplitude.
#include "ComponentFixture.h"
#include "QuavexTestAccess.h"
#include "scene/SampleGeometry.h"

using namespace quavex;
using namespace quavextest;

// Runs the component's stream slots through opening, closing, lookup and out-of-range use on the
// shown window that the fixture builds. Each test starts from a generated two-second stereo MP3
// with caching on the calling thread, so a slot can be checked as soon as StreamOpen returns.
// Channel handles are copied out before a slot is closed, reused or destroyed, and asking the
// audio engine for their length afterwards tells whether they were freed. The shape count reads as
// 0 without geometry or past its end, and a negative index also gives 0 because the cast makes it
// huge.
size_t quavex::TQuavexTestAccess::ShapeCount(const TQuavex& c, int64_t Index) {
    if (!c.sampleGeometry_ || static_cast<size_t>(Index) >= c.sampleGeometry_->items.size()) return 0;
    return c.sampleGeometry_->items[static_cast<size_t>(Index)].shape.Count();
}

namespace {

class ComponentSlotsTest : public ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        // Caching inside StreamOpen lets the tests read SampleCache right after the call, without
        // handling events or waiting for a thread.
        comp->SetCacheSampleInSeparateThread(false);
        mp3 = MakeMp3(dir, "tone.mp3", 2, 2.0);
    }
    std::string mp3;
};

TEST_F(ComponentSlotsTest, OpenFillsTheSlotAndCloseEmptiesIt) {
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    // The same reference is read again after StreamClose, so the later checks rely on the slot
    // being reset in place and not removed from the list.
    TBassStreamItem& s = comp->Streams().Index[0];
    EXPECT_EQ(comp->Streams().Items, 1);
    EXPECT_EQ(s.Name, U16(mp3));
    EXPECT_NE(s.Channel, 0u);
    // 2 s * 44100 frames * 2 channels * 2 bytes = 352800 bytes; the selection end below is in the
    // same unit.
    EXPECT_EQ(s.Length, 2 * 44100 * 2 * 2);  // exact length of the decoded MP3, 16-bit stereo
    EXPECT_NEAR(static_cast<double>(s.PlayTime), 2000.0, 1.0);
    EXPECT_EQ(s.SelectionStart, 0);
    EXPECT_EQ(s.SelectionEnd, s.Length);
    EXPECT_EQ(s.Zoom, 1.0);
    EXPECT_EQ(s.Gfx_Pos, 300);
    EXPECT_EQ(s.SampleAmplitude, 1.0f);
    EXPECT_TRUE(s.StartupAnim);
    EXPECT_FLOAT_EQ(MatrixElement(s.SampleRotationMatrix, 1, 2), 1.0f);  // tipped by pi/2 about X
    ASSERT_TRUE(s.ID3v1Tag && s.ID3v2Tag && s.Subsongs);
    EXPECT_FALSE(s.ID3v2Tag->Loaded);  // lame wrote no ID3v2 tag
    // Direct route: about one point (two bytes) per 512 frames.
    EXPECT_NEAR(static_cast<double>(s.SampleCache.size()), 2.0 * 88200 / 512, 8.0);
    EXPECT_EQ(comp->Progress(), 0);
    EXPECT_EQ(comp->FindStream(U16(mp3)), 0);
    // A count above zero here gives meaning to the zero expected after the close.
    EXPECT_GT(ComponentTestPeer::ShapeCount(*comp, 0), 0u);

    // Closing sets the slot's Channel to 0, so the handle is kept here to ask the engine about it
    // at the end.
    const uint32_t channel = s.Channel;
    comp->StreamClose(0);
    EXPECT_EQ(ComponentTestPeer::ShapeCount(*comp, 0), 0u) << "the closed slot kept its waveform shape";
    EXPECT_EQ(comp->Streams().Items, 0);
    EXPECT_TRUE(s.Name.empty());
    EXPECT_EQ(s.Channel, 0u);
    EXPECT_EQ(s.ChannelVol, 100);
    EXPECT_EQ(s.Length, 0);
    EXPECT_TRUE(s.SampleCache.empty());
    EXPECT_FALSE(s.ID3v1Tag || s.ID3v2Tag || s.Subsongs);
    EXPECT_EQ(s.Zoom, 1.0);
    EXPECT_EQ(s.Gfx_Pos, 0);
    EXPECT_FALSE(s.StartupAnim);
    EXPECT_EQ(s.SampleRotationMatrix, MatrixIdentity());
    EXPECT_LT(audio::ChannelGetLength(channel, audio::AUDIO_POS_BYTE), 0) << "the playback channel was freed";
    EXPECT_EQ(comp->FindStream(U16(mp3)), -1);
}

TEST_F(ComponentSlotsTest, OnD3DDestroySeesTheRenderSystemBeforeItGoesWithTheLastDevice) {
    int seen = 0, raised = 0;
    // Two counters tell the failures apart: raised counts each call, seen only those made while
    // the render system still exists. A missing event leaves both at 0, a late one gives 1 and 0.
    comp->SetOnD3DDestroy([&](QObject*) {
        ++raised;
        if (comp->g_pD3D) ++seen;
    });
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    ASSERT_TRUE(comp->g_pD3D);
    comp->StreamClose(0);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seen, 1) << "the handler found the render system gone";
    EXPECT_FALSE(comp->g_pD3D);
}

TEST_F(ComponentSlotsTest, OpeningTheSameSlotTwiceClosesTheFirstStream) {
    const std::string other = MakeMp3(dir, "other.mp3", 1, 1.0);
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    // The second open overwrites the slot's handle, so the first one has to be saved before it.
    const uint32_t first = comp->Streams().Index[0].Channel;
    ASSERT_TRUE(comp->StreamOpen(U16(other), 0, 0));
    EXPECT_EQ(comp->Streams().Items, 1);
    EXPECT_LT(audio::ChannelGetLength(first, audio::AUDIO_POS_BYTE), 0) << "the first channel was freed";
    EXPECT_EQ(comp->FindStream(U16(other)), 0);
    EXPECT_EQ(comp->FindStream(U16(mp3)), -1);
    // 1 s * 44100 frames * 1 channel * 2 bytes = 88200, against 352800 for the first file, so a
    // length left over from it would show.
    EXPECT_EQ(comp->Streams().Index[0].Length, 44100 * 2);  // mono, one second
}

TEST_F(ComponentSlotsTest, ClosingAFreeSlotKeepsTheCountAtZero) {
    // A count lowered on each close without looking at the slot would end at -2.
    comp->StreamClose(0);
    comp->StreamClose(0);
    EXPECT_EQ(comp->Streams().Items, 0);
}

TEST_F(ComponentSlotsTest, FindStreamComparesExactlyAndOnlyCountedSlots) {
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    struct Case {
        std::u16string name;
        int32_t expected;
    };
    // Only a to z are shifted, by 32 ('t' 116 becomes 'T' 84). The file name has lower-case
    // letters, so this always differs from the opened name.
    std::u16string upper = U16(mp3);
    for (auto& ch : upper)
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    const std::vector<Case> cases = {{U16(mp3), 0}, {u"", -1}, {upper, -1}, {U16(mp3) + u" ", -1}};
    for (const Case& c : cases) EXPECT_EQ(comp->FindStream(c.name), c.expected);
    // The slot itself stays open and keeps its name; only the count is lowered, which shows that
    // the search stops at Items. The true count is put back before teardown.
    comp->Streams().Items = 0;  // a slot beyond the count of open streams is not searched
    EXPECT_EQ(comp->FindStream(U16(mp3)), -1);
    comp->Streams().Items = 1;
}

TEST_F(ComponentSlotsTest, SlotNumbersOutsideTheListDoNothing) {
    // The list has one slot, so 1 is the first number past its end; 0xFFFFFFFF is what -1 becomes
    // as an unsigned 32-bit value.
    EXPECT_FALSE(comp->StreamOpen(U16(mp3), 1, 0));
    EXPECT_FALSE(comp->StreamOpen(U16(mp3), 0xFFFFFFFFu, 0));
    comp->StreamClose(7);
    comp->CacheSample(1, false);
    comp->CacheSample(-1, true);
    EXPECT_FALSE(comp->ID3v2_SetSESC(3, true));
    EXPECT_FALSE(comp->ID3v2_SetSESC(-1, true));
    ComponentTestPeer::OpenPlaybackChannel(*comp, 2, 0);
    EXPECT_FALSE(ComponentTestPeer::GetSESC(*comp, 5));
    EXPECT_EQ(comp->StreamItem(1), nullptr);
    EXPECT_EQ(comp->StreamItem(-1), nullptr);
    // The index itself is accepted although no such slot exists, so the amplitude setter and the
    // panel resize below must check it before they touch a slot.
    comp->SetActiveIndex(9);
    comp->SetSampleAmplitude(2.0f);  // no slot 9: only the component's value changes
    ComponentTestPeer::PanelResize(*comp);
    comp->SetActiveIndex(-1);
    EXPECT_EQ(comp->Streams().Items, 0);
    EXPECT_EQ(comp->SampleAmplitude(), 2.0f);
    // None of the calls above may grow the list to make room for the number it was given.
    EXPECT_EQ(comp->Streams().Index.size(), 1u);
}

TEST_F(ComponentSlotsTest, AmplitudeWithoutActiveSlotReachesTheNextOpenedStream) {
    comp->SetSampleAmplitude(2.5f);
    // Opening copies the component's amplitude into the slot but does not make the slot active,
    // which is why the 0.5 set below does not reach it.
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    EXPECT_EQ(comp->Streams().Index[0].SampleAmplitude, 2.5f);
    comp->SetSampleAmplitude(0.5f);  // still no active slot
    EXPECT_EQ(comp->Streams().Index[0].SampleAmplitude, 2.5f);
    comp->SetActiveIndex(0);
    comp->SetSampleAmplitude(0.75f);
    EXPECT_EQ(comp->Streams().Index[0].SampleAmplitude, 0.75f);
}

TEST_F(ComponentSlotsTest, WithoutAnimationTheSceneStartsFlat) {
    comp->SetSampleAnim(false);
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    EXPECT_FALSE(comp->Streams().Index[0].StartupAnim);
    // The device keeps a tipped start matrix, but without the animation it is never applied:
    // the first frame's world transform couples no depth into height.
    comp->SetActiveIndex(0);
    comp->Render();
    // A turn about X puts its sine in these two elements, so a start tipped by pi/2 would give 1
    // and -1 here instead of 0.
    const D3DMATRIX& world = comp->Streams().Index[0].WorldMatrix;
    EXPECT_EQ(world[1][2], 0.0f);
    EXPECT_EQ(world[2][1], 0.0f);
    EXPECT_FALSE(comp->Streams().Index[0].StartupAnim);
}

TEST_F(ComponentSlotsTest, UnreadableFileOpensAsAnEmptyStream) {
    const std::string junk = dir.Path("junk.mp3");
    { std::ofstream(junk) << "not audio at all"; }
    // The stream that wrote the junk was a temporary, so the file is complete and closed by now.
    // The open still succeeds and the slot counts as used, only with no channel, length or cache.
    ASSERT_TRUE(comp->StreamOpen(U16(junk), 0, 0));
    const TBassStreamItem& s = comp->Streams().Index[0];
    EXPECT_EQ(s.Channel, 0u);
    EXPECT_EQ(s.Length, 0);
    EXPECT_EQ(s.PlayTime, 0);
    EXPECT_EQ(s.SelectionEnd, 0);
    EXPECT_TRUE(s.SampleCache.empty());
    EXPECT_EQ(comp->Streams().Items, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    // Slot 0 is still taken by the junk file; the missing file replaces it, so the count stays at
    // 1.
    ASSERT_TRUE(comp->StreamOpen(U16(dir.Path("missing.mp3")), 0, 0));
    EXPECT_EQ(comp->Streams().Items, 1);
}

TEST_F(ComponentSlotsTest, HostSuppliesThePlaybackChannel) {
    uint32_t own = 0;
    uint32_t askedFlags = 0;
    comp->SetOnNeedBASSChannelHandle([&](QObject* sender, uint32_t index, uint32_t flags) {
        EXPECT_EQ(sender, comp);
        askedFlags = flags;
        // The channel is made with flags 0 although float was asked for, so that the length shows
        // whose format is used.
        own = audio::StreamCreateFile(false, mp3.c_str(), 0, 0, 0);
        comp->Streams().Index[index].Channel = own;
    });
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, audio::AUDIO_SAMPLE_FLOAT));
    EXPECT_EQ(askedFlags, audio::AUDIO_SAMPLE_FLOAT);
    EXPECT_EQ(comp->Streams().Index[0].BASSFlags, audio::AUDIO_SAMPLE_FLOAT);
    EXPECT_EQ(comp->Streams().Index[0].Channel, own);
    // 352800 bytes; a float channel would have 4 bytes per sample and give 705600.
    EXPECT_EQ(comp->Streams().Index[0].Length, 2 * 44100 * 2 * 2);  // the host's 16-bit channel
}

TEST_F(ComponentSlotsTest, DestroyingReleasesOpenSlots) {
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    const uint32_t channel = comp->Streams().Index[0].Channel;
    // This leaves comp null, so the delete in TearDown does nothing. The audio engine runs until
    // TearDown, so the negative length below comes from the freed channel and not from a stopped
    // engine.
    DestroyComponent();
    EXPECT_LT(audio::ChannelGetLength(channel, audio::AUDIO_POS_BYTE), 0);
}

}  // namespace
