// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform cache on the component's side: the tag, the host, the worker thread and the
// direct route; cancelling; writing the cache into the file's tag.
#include <QTimer>

#include "ComponentFixture.h"
#include "QuavexTestAccess.h"
#include "Tagwell.h"

using namespace quavex;
using namespace quavextest;

namespace {

// Gives each test a component whose host handlers only count and record. They supply neither a
// cache nor a decoder, so the component has to compute by itself. A test that sets a handler of
// its own replaces the one here, and the matching counter then stands still unless that handler
// counts too.
class ComponentCacheTest : public ComponentFixture {
protected:
    void SetUp() override {
        // Has to come first, because the handlers below are set on the component that the base
        // fixture provides.
        ComponentFixture::SetUp();
        comp->SetOnSampleCachingThreadFinished([this](QObject* sender, uint32_t index) {
            EXPECT_EQ(sender, comp);
            finished.push_back(index);
        });
        comp->SetOnNeedBASSDecodeChannelHandle([this](QObject*, uint32_t, uint32_t& channel) {
            // The channel is left at 0, which tells the component that the host has no decoder and
            // that it must open the file itself.
            EXPECT_EQ(channel, 0u);
            ++decodeRequests;
        });
        comp->SetOnNeedSESC([this](QObject*, uint32_t) { ++hostRequests; });
    }
    // Looks the slot up at each call. Keep no reference to the result across a change of the
    // stream list, since resizing or clearing it moves or destroys the slot.
    TBassStreamItem& Slot() { return comp->Streams().Index[0]; }
    // The cache as the audio backend computes it for a file.
    static TID3v2SampleCache Expected(const std::string& file) {
        // Computed apart from the component, on the test's own thread and without progress or
        // cancelling, so it is a reference for both routes.
        return audio::ComputeSampleCache(U16(file), 0, nullptr, nullptr).cache;
    }
    // A long file, so that a computation is still running when the test acts.
    std::string LongFile() { return MakeWav(dir, "long.wav", 8000, 1, 1200.0); }
    // Waits a little for messages that should not come.
    void Settle(int ms = 300) { QTest::qWait(ms); }

    // Slot indexes in the order in which the event reported them. A test that waits for a second
    // event must clear this first, or the wait ends at once on the old entry.
    std::vector<uint32_t> finished;
    int decodeRequests = 0;
    int hostRequests = 0;
};

// Writes a tag holding an SESC frame (and a title) in front of file.
void StoreCache(const std::string& file, const TID3v2SampleCache& cache) {
    tagwell::TID3v2Tag tag;
    // The title is there to show, after the component has rewritten the tag, that frames other
    // than SESC were kept.
    tag.SetUnicodeText("TIT2", u"stored");
    tag.SetSampleCache(tag.AddFrame("SESC"), cache, 2);
    // A fatal check needs a function that returns void, and it leaves only this helper: the
    // calling test goes on, with the failure recorded.
    ASSERT_EQ(tag.SaveToFile(U16(file)), tagwell::TAGWELL_SUCCESS);
}

TEST_F(ComponentCacheTest, ThreadedOpenReturnsAtOnceAndTheThreadDeliversLater) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 3.0, "sine 300 sine 2000");
    const auto before = ReadBytes(mp3);
    // The thread's results come in as messages handled by the event loop. None is run before
    // WaitFor below, so the checks in between hold however fast the thread is.
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    // Not yet: the channel, the length and the selection end wait for the packet.
    EXPECT_EQ(Slot().Channel, 0u);
    EXPECT_EQ(Slot().Length, 0);
    EXPECT_EQ(Slot().SelectionEnd, 0);
    EXPECT_TRUE(Slot().SampleCache.empty());
    EXPECT_TRUE(ComponentTestPeer::ThreadTracked(*comp));
    EXPECT_TRUE(comp->Panel3DPictureVisible());
    // With no cache in the tag, the host is asked first for a finished cache and then for a
    // decoder, both before StreamOpen returns.
    EXPECT_EQ(hostRequests, 1);
    EXPECT_EQ(decodeRequests, 1);

    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<uint32_t>{0});
    EXPECT_NE(Slot().Channel, 0u);
    // Three seconds of 44100 frames at 4 bytes each (two 16-bit channels) are 529,200 bytes. The
    // exact figure also shows that the encoder's padding is not counted.
    EXPECT_EQ(Slot().Length, 3 * 44100 * 4);
    EXPECT_EQ(Slot().SelectionEnd, Slot().Length);
    EXPECT_EQ(comp->Progress(), 100);
    EXPECT_EQ(Slot().SampleCache, Expected(mp3));
    // The thread's done message follows its packet, so the thread can still be tracked when the
    // finished event is raised; this needs a wait of its own.
    EXPECT_TRUE(WaitFor([&] { return !ComponentTestPeer::ThreadTracked(*comp); }));
    EXPECT_EQ(ReadBytes(mp3), before) << "WriteSESC is off: the file stays as it is";
    // The wait runs the event loop, so a second finished event would be delivered here and
    // counted; a plain sleep would leave it in the queue.
    Settle();
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(ComponentCacheTest, StoredCacheOpensAtOnceInBothModes) {
    for (const bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        // Each mode gets a file of its own, because the channel opened in the first round still
        // holds its file, and StoreCache could not rewrite that one freely.
        const std::string mp3 = MakeMp3(dir, threaded ? "a.mp3" : "b.mp3", 2, 1.0);
        // Eight invented bytes, far fewer than a computed cache for one second would have, so
        // finding them in the slot proves that they came from the tag.
        const TID3v2SampleCache stored = {10, 20, 30, 40, 50, 60, 70, 80};
        StoreCache(mp3, stored);
        comp->SetCacheSampleInSeparateThread(threaded);
        decodeRequests = hostRequests = 0;
        finished.clear();
        ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
        EXPECT_EQ(Slot().SampleCache, stored);
        EXPECT_FALSE(ComponentTestPeer::ThreadTracked(*comp));
        EXPECT_EQ(decodeRequests, 0);
        EXPECT_EQ(hostRequests, 0);
        EXPECT_NE(Slot().Channel, 0u);  // shown at once: the channel is open
        EXPECT_EQ(Slot().SelectionEnd, 44100 * 4);
        Settle(100);
        // The event belongs to the worker thread. None was started, so it stays silent even with
        // the threaded mode switched on.
        EXPECT_TRUE(finished.empty());
    }
}

// A stored cache larger than its stream can need is refused before it is inflated (a frame of a
// few kilobytes inflating to megabytes on the host's thread) and computed instead: declared as
// compressed with its size, or a zlib stream that the frame does not declare.
TEST_F(ComponentCacheTest, StoredCacheLargerThanTheStreamNeedsIsComputedInstead) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    // Taken while the file has no tag yet, as the reference for both rounds.
    const TID3v2SampleCache expected = Expected(mp3);
    comp->SetCacheSampleInSeparateThread(false);
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "compressed frame" : "zlib stream in a plain frame");
        comp->StreamClose(0);  // its channel holds the file open, which a tag rewrite waits for
        {
            tagwell::TID3v2Tag tag;
            const int32_t frame = tag.AddFrame("SESC");
            // 8 << 20 is 8,388,608 bytes, whereas one second of stereo, a short stream with one
            // byte per sample, gets 2 x 44100 = 88,200.
            ASSERT_TRUE(tag.SetSampleCache(frame, TID3v2SampleCache(8 << 20, 1), 2));
            // Equal bytes deflate to very little. The small stored size makes sure that the
            // refusal rests on the inflated size and not on the size of the frame.
            ASSERT_LT(tag.Frames[frame]->Stream.Size(), 64 * 1024);
            // Clearing the flags leaves the deflated bytes as they are, so the frame no longer
            // announces how large its content becomes and the reader has to find the limit out
            // while handling the stream.
            if (!declared) tag.Frames[frame]->Compressed = tag.Frames[frame]->DataLengthIndicator = false;
            ASSERT_EQ(tag.SaveToFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
        }
        hostRequests = 0;
        ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
        EXPECT_EQ(hostRequests, 1) << "the stored cache was taken";
        EXPECT_EQ(Slot().SampleCache, expected);
        EXPECT_EQ(Slot().SelectionEnd, 44100 * 4);
    }
}

TEST_F(ComponentCacheTest, ForceIgnoresTheTagButStillAsksTheHost) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    StoreCache(mp3, {1, 1, 1, 1});
    const TID3v2SampleCache fromHost = {9, 8, 7, 6, 5, 4};
    for (const bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "threaded" : "direct");
        comp->SetCacheSampleInSeparateThread(threaded);
        ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
        // The second round finds the stored bytes again, because WriteSESC is off and the host's
        // cache of the first round never reached the file.
        ASSERT_EQ(Slot().SampleCache, (TID3v2SampleCache{1, 1, 1, 1}));
        hostRequests = decodeRequests = 0;
        comp->SetOnNeedSESC([&](QObject*, uint32_t index) {
            ++hostRequests;
            EXPECT_TRUE(comp->Streams().Index[index].SampleCache.empty()) << "emptied before the host is asked";
            comp->Streams().Index[index].SampleCache = fromHost;
        });
        // The second argument forces a new cache past the one in the tag. A cache supplied by the
        // host ends the work there: no decoder is asked for, and the slot is filled on return even
        // in threaded mode.
        comp->CacheSample(0, true);
        EXPECT_EQ(hostRequests, 1);
        EXPECT_EQ(decodeRequests, 0);
        EXPECT_EQ(Slot().SampleCache, fromHost);
        comp->SetOnNeedSESC(nullptr);
    }
}

TEST_F(ComponentCacheTest, DirectRouteWritesTheHostsCacheWhenAsked) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    StoreCache(mp3, {1, 1});
    comp->SetCacheSampleInSeparateThread(false);
    comp->SetWriteSESC(true);
    comp->SetOnNeedSESC([&](QObject*, uint32_t index) { comp->Streams().Index[index].SampleCache = {4, 5, 6, 7}; });
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));  // from the tag: nothing written
    // AlwaysWriteSESC is not needed here, since the file already has a tag to write into.
    comp->CacheSample(0, true);
    tagwell::TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
    uint8_t version = 0;
    int32_t channels = 0;
    EXPECT_EQ(tag.GetSampleCache(tag.FrameExists("SESC"), true, version, channels), (TID3v2SampleCache{4, 5, 6, 7}));
    // The title survives, so the SESC frame was replaced within the existing tag and not written
    // into a fresh one.
    EXPECT_EQ(tag.GetUnicodeText(tag.FrameExists("TIT2")), u"stored");
}

TEST_F(ComponentCacheTest, CancellingLeavesTheCacheEmptyAndRaisesNothing) {
    const std::string wav = LongFile();
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
    // Makes sure that there is a thread to cancel; without it the checks below would prove
    // nothing.
    ASSERT_TRUE(ComponentTestPeer::ThreadTracked(*comp));
    comp->CancelThreadSampleCaching();
    EXPECT_FALSE(ComponentTestPeer::ThreadTracked(*comp));
    // Messages posted before the cancel may still be queued. Running the event loop delivers them,
    // and they must change nothing.
    Settle();
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(Slot().SampleCache.empty());
    EXPECT_EQ(Slot().Channel, 0u);
    EXPECT_EQ(Slot().Length, 0);
    comp->CancelThreadSampleCaching();  // nothing running: nothing happens
}

TEST_F(ComponentCacheTest, ASecondComputationStopsTheFirstAndOnlyItDelivers) {
    const std::string wav = LongFile();
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
    // Without force the tag is looked at again. The WAV has none, so the component asks for a
    // decoder a second time and starts a new thread in place of the first.
    comp->CacheSample(0, false);
    EXPECT_EQ(decodeRequests, 2);
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }, 240000));
    Settle();
    // One event and not two: whatever the first thread had posted must not count as a delivery.
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(Slot().SampleCache, Expected(wav));
    EXPECT_EQ(comp->Progress(), 100);
}

TEST_F(ComponentCacheTest, DestroyingTheComponentWhileTheThreadComputesStopsIt) {
    const std::string wav = LongFile();
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
    ASSERT_TRUE(ComponentTestPeer::ThreadTracked(*comp));
    DestroyComponent();  // joins the thread; its pending messages go with the message object
    // Only the fixture's own members may be read from here on, as the component is gone; a late
    // event would still show up in finished.
    Settle();
    EXPECT_TRUE(finished.empty());
}

TEST_F(ComponentCacheTest, APacketForAClosedSlotIsDropped) {
    const std::string wav = MakeWav(dir, "short.wav", 44100, 2, 1.0);
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
    // One second of audio is computed quickly, so the packet may already be queued at this point
    // or may still come; both have to be dropped.
    comp->StreamClose(0);
    Settle(100);
    // The done message must be handled although the slot is closed, or the thread would stay
    // tracked.
    ASSERT_TRUE(WaitFor([&] { return !ComponentTestPeer::ThreadTracked(*comp); }));
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(Slot().SampleCache.empty());
    EXPECT_EQ(Slot().Channel, 0u);
}

TEST_F(ComponentCacheTest, DirectRouteHonoursCancelFromTheHostsEvents) {
    const std::string wav = LongFile();
    const auto size = std::filesystem::file_size(wav);
    comp->SetCacheSampleInSeparateThread(false);
    comp->SetWriteSESC(true);
    comp->SetAlwaysWriteSESC(true);
    std::vector<int> progress;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        progress.push_back(comp->Progress());
        comp->SetCancel(true);  // a host's cancel button
    });
    // An interval of 0 fires whenever the event loop runs. StreamOpen does not return before the
    // computation ends, so a tick can only come from events handled between blocks.
    timer.start(0);
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
    timer.stop();
    ASSERT_FALSE(progress.empty()) << "the host's events ran during the computation";
    EXPECT_FALSE(Slot().SampleCache.empty()) << "the part computed so far stays";
    // 1200 x 8000 frames in blocks of 512 make 18,750 points of two bytes, 37,500 bytes in all;
    // anything smaller was cut short.
    EXPECT_LT(Slot().SampleCache.size(), 2 * ((1200 * 8000) / 512));
    // The flag is reset once it has been obeyed; left set, it would stop the next computation as
    // well.
    EXPECT_FALSE(comp->Cancel());
    EXPECT_EQ(comp->Progress(), 0);
    EXPECT_EQ(std::filesystem::file_size(wav), size) << "a cancelled cache is not written";
    std::ifstream in(wav, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "RIFF");
    // Unlike a cancelled thread, which leaves the slot without a channel, the direct route goes on
    // to open the file with the partial cache.
    EXPECT_NE(Slot().Channel, 0u);
}

// A host handler that empties the stream list (in the middle of opening, computing or saving)
// leaves the component working on no slot, in both routes; nothing reaches the freed slot.
TEST_F(ComponentCacheTest, AHandlerThatEmptiesTheStreamListStopsTheWorkOnTheSlot) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    // One minute of audio gives the timer time to fire between blocks. The other cases use the
    // MP3, because a WAV file takes no new tag and would never reach the save.
    const std::string wav = MakeWav(dir, "tone.wav", 8000, 1, 60.0);
    enum class Where { NeedSESC, NeedDecoder, BetweenBlocks, BeforeTagSave, NeedChannel };
    const auto empty = [this] {
        comp->Streams().Index.clear();
        // Clearing alone keeps the vector's memory. Giving it back turns a stale reference to the
        // slot into an access to freed storage, which a memory checker can report.
        comp->Streams().Index.shrink_to_fit();
    };
    int cases = 0;
    for (const bool threaded : {false, true}) {
        for (const Where where : {Where::NeedSESC, Where::NeedDecoder, Where::BetweenBlocks, Where::BeforeTagSave,
                                  Where::NeedChannel}) {
            SCOPED_TRACE(testing::Message() << "threaded " << threaded << ", where " << static_cast<int>(where));
            // Puts back the one slot that the previous case removed.
            comp->Streams().Index.resize(1);
            comp->SetCacheSampleInSeparateThread(threaded);
            comp->SetWriteSESC(where == Where::BeforeTagSave);
            comp->SetAlwaysWriteSESC(true);
            // All four handlers are set anew in each case, replacing those of the case before, and
            // only the one chosen by where empties the list.
            comp->SetOnNeedSESC([&](QObject*, uint32_t) {
                if (where == Where::NeedSESC) empty();
            });
            comp->SetOnNeedBASSDecodeChannelHandle([&](QObject*, uint32_t, uint32_t&) {
                if (where == Where::NeedDecoder) empty();
            });
            comp->SetBeforeTagSave([&](QObject*, uint32_t) {
                if (where == Where::BeforeTagSave) empty();
            });
            comp->SetOnNeedBASSChannelHandle([&](QObject*, uint32_t, uint32_t) {
                if (where == Where::NeedChannel) empty();
            });
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                if (where == Where::BetweenBlocks) empty();
            });
            timer.start(0);
            finished.clear();
            // A copy of its own for each case: a saved cache would spare the next one its work.
            const std::string source = where == Where::BetweenBlocks ? wav : mp3;
            const std::string file =
                dir.Path("case" + std::to_string(++cases) + std::filesystem::path(source).extension().string());
            std::filesystem::copy_file(source, file);
            ASSERT_TRUE(comp->StreamOpen(U16(file), 0, 0));
            // The direct route has met its handler by now. In threaded mode the list may be
            // emptied only when the packet is handled, so this waits for that; the result is
            // checked below.
            WaitFor([&] { return comp->Streams().Index.empty() || !finished.empty(); }, 30000);
            Settle(100);
            timer.stop();
            EXPECT_TRUE(comp->Streams().Index.empty());
            // A thread still at work must not deliver into the new slot 0 that the next case
            // creates.
            comp->CancelThreadSampleCaching();
        }
    }
}

TEST_F(ComponentCacheTest, HostDecoderIsFreedByTheThreadButNotByTheDirectRoute) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    uint32_t decoder = 0;
    // Opens a new decoder at each request, so after the second computation the variable holds the
    // handle that went to the thread.
    comp->SetOnNeedBASSDecodeChannelHandle([&](QObject*, uint32_t, uint32_t& channel) {
        decoder = audio::StreamCreateFile(false, mp3.c_str(), 0, 0, audio::AUDIO_STREAM_DECODE);
        channel = decoder;
    });
    comp->SetCacheSampleInSeparateThread(false);
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    ASSERT_NE(decoder, 0u);
    EXPECT_EQ(Slot().SampleCache, Expected(mp3));
    // A length of 0 or more is given only for a handle that still exists, so it is the test that
    // has to free this one.
    EXPECT_GE(audio::ChannelGetLength(decoder, audio::AUDIO_POS_BYTE), 0) << "the host's decoder stays";
    audio::StreamFree(decoder);

    comp->SetCacheSampleInSeparateThread(true);
    comp->CacheSample(0, true);
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    EXPECT_EQ(Slot().SampleCache, Expected(mp3));
    EXPECT_LT(audio::ChannelGetLength(decoder, audio::AUDIO_POS_BYTE), 0) << "the thread releases it";
}

// --- Writing the cache into the tag ------------------------------------------------------------

// Only MPEG audio takes a new tag in front: a WAV file keeps its header first (other programs
// read it no more otherwise) and gets no tag, even with AlwaysWriteSESC; the cache is computed.
TEST_F(ComponentCacheTest, AlwaysWriteSESCPutsNoTagInFrontOfAWavFile) {
    const std::string wav = MakeWav(dir, "short.wav", 8000, 2, 1.0);
    const auto before = ReadBytes(wav);
    comp->SetWriteSESC(true);
    comp->SetAlwaysWriteSESC(true);
    ASSERT_TRUE(comp->StreamOpen(U16(wav), 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    EXPECT_FALSE(Slot().SampleCache.empty());
    EXPECT_EQ(ReadBytes(wav), before);
}

TEST_F(ComponentCacheTest, WriteSESCNeedsAlwaysWriteSESCForAFileWithoutTag) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    const auto before = ReadBytes(mp3);
    comp->SetWriteSESC(true);
    std::vector<std::string> events;
    comp->SetBeforeTagSave([&](QObject*, uint32_t i) { events.push_back("before " + std::to_string(i)); });
    comp->SetAfterTagSave([&](QObject*, uint32_t i, bool ok) {
        events.push_back("after " + std::to_string(i) + (ok ? " ok" : " failed"));
    });
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    EXPECT_EQ(ReadBytes(mp3), before);
    EXPECT_TRUE(events.empty());
    // Kept for comparison with what the tag gives back in the third opening.
    const TID3v2SampleCache computed = Slot().SampleCache;

    comp->SetAlwaysWriteSESC(true);
    // Without this the next wait would end on the event of the first opening.
    finished.clear();
    // Nothing was stored the first time, so this computes again, and now saves.
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"before 0", "after 0 ok"}));
    tagwell::TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
    ASSERT_EQ(tag.FrameCount(), 1);
    // FrameExists gives the index of the frame, so 0 here means found in first place, not missing.
    EXPECT_EQ(tag.FrameExists("SESC"), 0);

    // The next opening takes it from the tag: no decoding.
    decodeRequests = 0;
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    EXPECT_EQ(decodeRequests, 0);
    EXPECT_EQ(Slot().SampleCache, computed);
    // Still one second, 176,400 bytes: the tag now in front of the audio does not count towards
    // the length.
    EXPECT_EQ(Slot().Length, 44100 * 4);
}

TEST_F(ComponentCacheTest, SetSESCFailsWithoutFileOrTagAndLetsTheHostEditTheTag) {
    const std::string bare = MakeMp3(dir, "bare.mp3", 2, 1.0);
    comp->SetCacheSampleInSeparateThread(false);
    ASSERT_TRUE(comp->StreamOpen(U16(bare), 0, 0));
    int after = 0;
    comp->SetAfterTagSave([&](QObject*, uint32_t, bool) { ++after; });
    EXPECT_FALSE(comp->ID3v2_SetSESC(0, false)) << "no tag in the file and no force";
    // The refusal comes before any saving, so the event is not raised for it.
    EXPECT_EQ(after, 0);

    // A file with a tag: the new tag fits its padding and is written in place.
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    StoreCache(mp3, {1, 2});
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));

    comp->SetBeforeTagSave([&](QObject*, uint32_t index) {
        // Edits the tag object that is about to be written; the title read back from the file
        // shows that the event comes before the save.
        comp->Streams().Index[index].ID3v2Tag->SetUnicodeText("TIT2", u"edited by the host");
    });
    EXPECT_TRUE(comp->ID3v2_SetSESC(0, true));
    EXPECT_EQ(after, 1);
    tagwell::TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
    EXPECT_EQ(tag.GetUnicodeText(tag.FrameExists("TIT2")), u"edited by the host");

    std::filesystem::remove(mp3);
    EXPECT_FALSE(comp->ID3v2_SetSESC(0, true)) << "the file is gone";
    // The count stays at 1: a file that is missing ends the call without the event.
    EXPECT_EQ(after, 1);
}

TEST_F(ComponentCacheTest, UnsynchronisedTagIsSavedUnsynchronisedAndRepeatably) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    {
        tagwell::TID3v2Tag tag;
        tag.SetUnicodeText("TIT2", u"\u00FF\u00FF title \u00FF");  // FF 00 pairs need unsynchronisation
        tag.Unsynchronised = true;
        ASSERT_EQ(tag.SaveToFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
    }
    // Byte 5 of an ID3v2 header holds the flags, and its top bit marks the tag as unsynchronised.
    ASSERT_NE(ReadBytes(mp3)[5] & 0x80, 0);
    comp->SetCacheSampleInSeparateThread(false);
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    ASSERT_TRUE(Slot().ID3v2TagNeedsUnsynchronisation);
    // The title reads correctly in the slot, so the component undoes the scheme on loading and
    // keeps the flag to apply it again on saving.
    EXPECT_EQ(Slot().ID3v2Tag->GetUnicodeText(Slot().ID3v2Tag->FrameExists("TIT2")), u"\u00FF\u00FF title \u00FF");
    // The scheme puts a 00 after an FF that is followed by 00 or by E0 and above, so FF E0 becomes
    // FF 00 E0.
    Slot().SampleCache = {0xFF, 0x00, 0xFF, 0xE0, 0xFF, 0xFF, 1, 2};  // bytes that unsynchronisation changes

    ASSERT_TRUE(comp->ID3v2_SetSESC(0, false));
    const auto first = ReadBytes(mp3);
    // Saves the same slot again. Had the first save left its frames in their encoded form, this
    // one would insert further bytes and the files would differ.
    ASSERT_TRUE(comp->ID3v2_SetSESC(0, false));
    const auto second = ReadBytes(mp3);
    EXPECT_EQ(first, second) << "no frame is unsynchronised twice";
    EXPECT_NE(second[5] & 0x80, 0) << "the tag stays unsynchronised";

    tagwell::TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(U16(mp3)), tagwell::TAGWELL_SUCCESS);
    // Loading leaves the frames as they are stored, so the inserted bytes have to be removed
    // before the content is read.
    tag.RemoveUnsynchronisationOnAllFrames();
    uint8_t version = 0;
    int32_t channels = 0;
    EXPECT_EQ(tag.GetSampleCache(tag.FrameExists("SESC"), true, version, channels),
              (TID3v2SampleCache{0xFF, 0x00, 0xFF, 0xE0, 0xFF, 0xFF, 1, 2}));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(tag.GetUnicodeText(tag.FrameExists("TIT2")), u"\u00FF\u00FF title \u00FF");
}

}  // namespace

namespace {

TEST_F(ComponentCacheTest, AFailingHandlerOfTheFinishedEventIsSwallowed) {
    const std::string mp3 = MakeMp3(dir, "tone.mp3", 2, 1.0);
    bool raised = false;
    comp->SetOnSampleCachingThreadFinished([&](QObject*, uint32_t) {
        // Set before the throw, so that the wait below can see that the handler ran.
        raised = true;
        throw std::runtime_error("host handler failed");
    });
    ASSERT_TRUE(comp->StreamOpen(U16(mp3), 0, 0));
    ASSERT_TRUE(WaitFor([&] { return raised; }));
    EXPECT_FALSE(Slot().SampleCache.empty());
    EXPECT_NE(Slot().Channel, 0u);
    // The done message comes after the packet whose handler threw; the thread is let go only if
    // message handling went on past the exception.
    EXPECT_TRUE(WaitFor([&] { return !ComponentTestPeer::ThreadTracked(*comp); }));
}

}  // namespace
