// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform-cache worker on its own, without Qt: what it posts, in which order, and how it
// stops. This test also runs under the thread sanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "AudioBackend.h"
#include "cache/CacheThread.h"
#include "SoundMakers.h"
#include "TagStrings.h"
#include "TempFolder.h"

using namespace quavex;

namespace {

namespace fs = std::filesystem;

// A message queue standing in for the component's message object.
class Mailbox {
public:
    // The returned function keeps a pointer to this mailbox, so the mailbox must outlive the
    // thread that posts through it: the tests declare the box first, so the thread is destroyed,
    // and joined, before it.
    TSampleCacheThread::TPoster Poster() {
        return [this](TCacheMessage m) {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(m));
            cv_.notify_all();
        };
    }
    // Waits for the thread-done message; gives every message received.
    std::deque<TCacheMessage> WaitDone() {
        std::unique_lock lock(mutex_);
        // Looking at the newest message is enough, because thread-done is the last message a
        // thread posts. After three minutes the wait gives up and returns what has come, and the
        // caller's checks fail.
        cv_.wait_for(lock, std::chrono::minutes(3), [&] {
            return !messages_.empty() && messages_.back().Message == WM_CACHETHREADDONE;
        });
        return std::move(messages_);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<TCacheMessage> messages_;
};

class CacheThreadTest : public ::testing::Test {
protected:
    void SetUp() override { audio::Init(audio::AUDIO_DEVICE_NOSOUND); }
    // Runs after the test body has destroyed its locals, so a worker declared there is joined
    // before the engine goes.
    void TearDown() override { audio::Free(); }
    std::string Wav(const std::string& name, int rate, int chans, double seconds) {
        return testsupport::MakeWav(dir_, name, rate, chans, seconds);
    }
    testsupport::TempDir dir_;
};

TEST_F(CacheThreadTest, PostsProgressThenThePacketThenDone) {
    const std::string wav = Wav("a.wav", 44100, 2, 20.0);
    const std::u16string name = quavex::toolkit::Utf8ToUnicode(wav);
    Mailbox box;
    // The 0 in second place means no decoder from the host, so the worker opens the file by its
    // name; the 7 comes back in the Thread field of its messages.
    TSampleCacheThread thread(0, 0, name, box.Poster(), 7);
    thread.Start();
    auto messages = box.WaitDone();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    ASSERT_GE(messages.size(), 3u);
    int lastPercent = -1;
    size_t i = 0;
    // Percents may repeat but not fall. The loop leaves i at the first message of another kind, so
    // a total of i + 2 below means one packet, one done message and nothing else.
    for (; i < messages.size() && messages[i].Message == WM_CACHEPROGRESS; ++i) {
        EXPECT_GE(messages[i].Percent, lastPercent);
        EXPECT_LE(messages[i].Percent, 100);
        lastPercent = messages[i].Percent;
        EXPECT_EQ(messages[i].Thread, 7u);
    }
    EXPECT_GT(i, 0u) << "progress reported";
    ASSERT_EQ(messages.size(), i + 2);
    ASSERT_EQ(messages[i].Message, WM_CACHEPACKET);
    ASSERT_TRUE(messages[i].Packet);
    EXPECT_EQ(messages[i].Packet->Index, 0);
    EXPECT_EQ(messages[i].Packet->FileName, name);
    EXPECT_EQ(messages[i].Packet->SESC, audio::ComputeSampleCache(name, 0, nullptr, nullptr).cache);
    EXPECT_EQ(messages[i + 1].Message, WM_CACHETHREADDONE);
    EXPECT_EQ(messages[i + 1].Thread, 7u);
}

TEST_F(CacheThreadTest, TerminatedThreadPostsNoPacketButDone) {
    const std::string wav = Wav("long.wav", 8000, 1, 1200.0);
    Mailbox box;
    TSampleCacheThread thread(0, 0, quavex::toolkit::Utf8ToUnicode(wav), box.Poster(), 1);
    thread.Start();
    // This may come before the thread has read anything or in the middle of the 9,600,000 samples;
    // neither case may yield a packet.
    thread.Terminate();
    thread.WaitFor();
    auto messages = box.WaitDone();
    ASSERT_FALSE(messages.empty());
    for (const auto& m : messages) EXPECT_NE(m.Message, WM_CACHEPACKET);
    EXPECT_EQ(messages.back().Message, WM_CACHETHREADDONE);
}

TEST_F(CacheThreadTest, NoDecoderDeliversAnEmptyPacket) {
    Mailbox box;
    TSampleCacheThread thread(0, 0, u"/nonexistent/file.mp3", box.Poster(), 2);
    thread.Start();
    auto messages = box.WaitDone();
    // A file that cannot be opened gives no progress but still a packet, so the receiver learns
    // that the computation has ended.
    ASSERT_EQ(messages.size(), 2u);
    ASSERT_EQ(messages[0].Message, WM_CACHEPACKET);
    EXPECT_TRUE(messages[0].Packet->SESC.empty());
}

TEST_F(CacheThreadTest, HostDecoderIsUsedAndFreed) {
    const std::string wav = Wav("a.wav", 22050, 1, 5.0);
    const uint32_t decoder = audio::StreamCreateFile(false, wav.c_str(), 0, 0, audio::AUDIO_STREAM_DECODE);
    ASSERT_NE(decoder, 0u);
    Mailbox box;
    // The name belongs to no file, so a cache equal to that of the WAV can only have come from the
    // decoder.
    TSampleCacheThread thread(0, decoder, u"ignored name", box.Poster(), 3);
    thread.Start();
    auto messages = box.WaitDone();
    thread.WaitFor();
    ASSERT_GE(messages.size(), 2u);
    // The packet is taken from the end, just before the done message, since the number of progress
    // messages varies.
    const auto& packet = messages[messages.size() - 2];
    ASSERT_EQ(packet.Message, WM_CACHEPACKET);
    EXPECT_EQ(packet.Packet->SESC, audio::ComputeSampleCache(quavex::toolkit::Utf8ToUnicode(wav), 0, nullptr, nullptr).cache);
    // A negative length means that the handle is no longer valid: the worker has released the
    // decoder.
    EXPECT_LT(audio::ChannelGetLength(decoder, audio::AUDIO_POS_BYTE), 0);
}

TEST_F(CacheThreadTest, DestroyingARunningThreadStopsAndJoinsIt) {
    const std::string wav = Wav("long.wav", 8000, 1, 1200.0);
    Mailbox box;
    {
        TSampleCacheThread thread(0, 0, quavex::toolkit::Utf8ToUnicode(wav), box.Poster(), 4);
        // The closing brace destroys the thread while the box still lives, so the done message
        // posted on the way out has somewhere to go.
        thread.Start();
    }
    auto messages = box.WaitDone();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Message, WM_CACHETHREADDONE);
}

}  // namespace
