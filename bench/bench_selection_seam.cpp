// SPDX-License-Identifier: LGPL-2.1-or-later
// The seam of a selection repeat, measured on what the no-sound device plays: the display
// component plays a selection three times (SelectionRepeat 3) from an MP3 opened with pre-scan,
// a WAV and a tracker module, and every mixed chunk is recorded with the channel's position after
// it. The whole recording is compared sample by sample with three separate decodes of the
// selection one after the other. For each pass: the samples played past SelectionEnd before the
// jump back (goal 0), the samples missing before it, and whether the pass's samples equal the
// separate decode. Then the time from the end of the last pass to the pause: of the channel (seen
// by a spinning observer thread) and of the slot's record (seen on the window thread).
//
// A jump back is seamless: the mix goes on from the selection start within the same chunk, and
// the position after that chunk is already in the next pass. Such a chunk is split where the jump
// lies: the frames after it are those from the selection start to that position.
//
// Runs at the device's real-time clock (5 ms chunks) and with the clock sped up 16 times (large
// chunks, the worst case for a layer that only looks at the position between chunks).
#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioBackend.h"
#include "Quavex.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A minimal 4-channel ProTracker module: one pattern at speed 6, tempo 125 (7.68 s), a looping
// square-wave sample on the first row, a second note half-way.
std::string ProTracker(const fs::path& dir) {
    std::vector<uint8_t> b(20, 0);
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> header(30, 0);
        if (s == 0) {
            header[23] = 32;
            header[25] = 64;
            header[29] = 32;
        } else {
            header[29] = 1;
        }
        b.insert(b.end(), header.begin(), header.end());
    }
    b.push_back(1);
    b.push_back(127);
    b.insert(b.end(), 128, 0);
    b.insert(b.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;  // sample 1, period 428
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    pattern[32 * 16 + 4] = 0x01;  // row 32, channel 1: sample 1, period 214
    pattern[32 * 16 + 5] = 0xD6;
    pattern[32 * 16 + 6] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<uint8_t>(i < 32 ? 64 : -64));
    const std::string path = (dir / "song.mod").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

struct Chunk {
    int64_t positionAfter;  // frames
    size_t count;           // frames
    Clock::time_point at;
};

// Everything the device plays on the measured channel.
class Recorder {
public:
    void Start(uint32_t channel, uint32_t bytesPerFrame, double speed) {
        channel_ = channel;
        bytesPerFrame_ = bytesPerFrame;
        audio::NoSoundHooks hooks;
        hooks.speed = speed;
        hooks.capture = [this](uint32_t ch, const float* frames, size_t count, uint32_t chans) {
            if (ch != channel_) return;
            // On the engine thread, inside the mix: the position is the one after this chunk.
            const int64_t position = audio::ChannelGetPosition(ch, audio::AUDIO_POS_BYTE) / bytesPerFrame_;
            std::lock_guard lock(mutex_);
            chunks_.push_back({position, count, Clock::now()});
            samples_.insert(samples_.end(), frames, frames + count * chans);
        };
        audio::SetNoSoundHooks(hooks);
    }
    void Stop() { audio::SetNoSoundHooks({}); }
    std::vector<Chunk> Chunks() {
        std::lock_guard lock(mutex_);
        return chunks_;
    }
    std::vector<float> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    std::atomic<uint32_t> channel_{0};
    uint32_t bytesPerFrame_ = 4;
    std::mutex mutex_;
    std::vector<Chunk> chunks_;
    std::vector<float> samples_;
};

// The selection decoded on its own, as float frames.
std::vector<float> Reference(const std::string& file, bool music, uint32_t flags, int64_t startFrame, int64_t frames,
                             uint32_t chans) {
    const uint32_t decodeFlags = flags | audio::AUDIO_STREAM_DECODE | audio::AUDIO_SAMPLE_FLOAT;
    const uint32_t h = music ? audio::MusicLoad(false, file.c_str(), 0, 0, decodeFlags | audio::AUDIO_MUSIC_STOPBACK, 0)
                             : audio::StreamCreateFile(false, file.c_str(), 0, 0, decodeFlags);
    std::vector<float> out(static_cast<size_t>(frames * chans));
    if (h == 0) return {};
    audio::ChannelSetPosition(h, startFrame * chans * 4, audio::AUDIO_POS_BYTE);
    size_t got = 0;
    while (got < out.size()) {
        const int64_t n = audio::ChannelGetData(h, out.data() + got, static_cast<uint32_t>((out.size() - got) * 4));
        if (n <= 0) break;
        got += static_cast<size_t>(n / 4);
    }
    out.resize(got);
    music ? audio::MusicFree(h) : audio::StreamFree(h);
    return out;
}

struct Result {
    std::vector<int64_t> overshoot, undershoot;
    std::vector<double> maxDiff;
    int64_t mixedFrames = 0, expectedFrames = 0, differentFrames = 0;  // the whole mix against the decodes
    int64_t framesAfterLastPass = 0;
    double channelPauseUs = -1, recordPauseMs = -1;
    bool ok = true;
};

Result Measure(const std::string& file, bool music, uint32_t flags, double startSeconds, double seconds, double speed) {
    Result r;
    auto host = std::make_unique<QWidget>();
    auto* comp = new quavex::TQuavex(host.get());
    comp->SetSuppressErrors(true);
    comp->SetCacheSampleInSeparateThread(false);
    comp->StreamOpen(fs::path(file).u16string(), 0, flags);
    comp->SetActiveIndex(0);
    quavex::TBassStreamItem& item = comp->Streams().Index[0];
    audio::AudioChannelInfo info;
    if (item.Channel == 0 || !audio::ChannelGetInfo(item.Channel, &info)) {
        std::fprintf(stderr, "bench_selection_seam: cannot open %s\n", file.c_str());
        r.ok = false;
        return r;
    }
    const uint32_t bpf = info.chans * 2;
    const auto startFrame = static_cast<int64_t>(startSeconds * info.freq);
    const auto frames = static_cast<int64_t>(seconds * info.freq);
    const int64_t endFrame = startFrame + frames;
    item.SelectionStart = startFrame * bpf;
    item.SelectionEnd = endFrame * bpf;
    comp->SetSelectionRepeat(3);

    Recorder recorder;
    recorder.Start(item.Channel, bpf, speed);
    std::atomic<bool> watching{true};
    std::atomic<Clock::time_point> channelPaused{Clock::time_point{}};
    std::thread observer([&] {
        while (watching) {
            if (audio::ChannelIsActive(item.Channel) == audio::AUDIO_ACTIVE_PAUSED) {
                channelPaused = Clock::now();
                return;
            }
            std::this_thread::yield();
        }
    });
    comp->PlaySelection();
    Clock::time_point recordPaused{};
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        QCoreApplication::processEvents();
        if (item.Playing == quavex::plPaused) {
            recordPaused = Clock::now();
            break;
        }
    }
    // The observer may be descheduled on a busy machine: let it look before it is stopped.
    const auto grace = Clock::now() + std::chrono::seconds(1);
    while (channelPaused.load() == Clock::time_point{} && Clock::now() < grace) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watching = false;
    observer.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // anything played after the pause shows
    recorder.Stop();

    // Passes: the chunks up to each jump (a chunk that does not go on from the position before
    // it), a chunk holding the jump split there.
    const std::vector<Chunk> chunks = recorder.Chunks();
    const std::vector<float> samples = recorder.Samples();
    std::vector<size_t> passFrames;
    int64_t previous = startFrame, maximum = startFrame;
    size_t inPass = 0, lastEndChunk = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        const auto count = static_cast<int64_t>(c.count);
        const int64_t from = c.positionAfter - count;
        if (from != previous && i > 0) {
            // The jump goes to the selection start: what follows it in the chunk is the next pass.
            const int64_t after = std::clamp<int64_t>(c.positionAfter - startFrame, 0, count);
            const int64_t before = count - after;
            maximum = std::max(maximum, previous + before);
            r.overshoot.push_back(std::max<int64_t>(0, maximum - endFrame));
            r.undershoot.push_back(std::max<int64_t>(0, endFrame - maximum));
            passFrames.push_back(inPass + static_cast<size_t>(before));
            inPass = static_cast<size_t>(after);
            maximum = c.positionAfter;
        } else {
            inPass += c.count;
            maximum = std::max(maximum, c.positionAfter);
        }
        previous = c.positionAfter;
        if (c.positionAfter == endFrame) lastEndChunk = i;
    }
    r.overshoot.push_back(std::max<int64_t>(0, maximum - endFrame));
    r.undershoot.push_back(std::max<int64_t>(0, endFrame - maximum));
    passFrames.push_back(inPass);
    for (size_t i = lastEndChunk + 1; i < chunks.size(); ++i) r.framesAfterLastPass += static_cast<int64_t>(chunks[i].count);

    const std::vector<float> reference = Reference(file, music, flags, startFrame, frames, info.chans);
    // What was mixed, frame by frame, against the selection decoded three times.
    r.mixedFrames = static_cast<int64_t>(samples.size() / info.chans);
    r.expectedFrames = 3 * static_cast<int64_t>(reference.size() / info.chans);
    for (int64_t f = 0; f < std::max(r.mixedFrames, r.expectedFrames); ++f) {
        bool same = f < r.mixedFrames && f < r.expectedFrames && !reference.empty();
        for (uint32_t k = 0; same && k < info.chans; ++k) {
            const size_t inReference = static_cast<size_t>(f * info.chans + k) % reference.size();
            same = samples[static_cast<size_t>(f * info.chans + k)] == reference[inReference];
        }
        r.differentFrames += same ? 0 : 1;
    }
    size_t offset = 0;
    for (size_t pass : passFrames) {
        double diff = 0;
        for (size_t k = 0; k < pass * info.chans && offset + k < samples.size(); ++k) {
            const float ref = k < reference.size() ? reference[k] : 0.0f;
            diff = std::max(diff, static_cast<double>(std::fabs(samples[offset + k] - ref)));
        }
        if (pass * info.chans != reference.size()) diff = std::max(diff, 1.0);
        r.maxDiff.push_back(diff);
        offset += pass * info.chans;
    }
    if (!chunks.empty() && channelPaused.load() != Clock::time_point{})
        r.channelPauseUs = std::chrono::duration<double, std::micro>(channelPaused.load() - chunks[lastEndChunk].at).count();
    if (!chunks.empty() && recordPaused != Clock::time_point{})
        r.recordPauseMs = std::chrono::duration<double, std::milli>(recordPaused - chunks[lastEndChunk].at).count();
    comp->StreamClose(0);
    delete comp;
    return r;
}

std::string List(const std::vector<int64_t>& v) {
    std::string s;
    for (int64_t x : v) {
        if (!s.empty()) s += ' ';
        s += std::to_string(x);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    quavex::SetDialogHook([](const quavex::DialogRequest&) { return quavex::mrOk; });

    std::string pattern = (fs::temp_directory_path() / "benchseam-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const std::string wav = (dir / "song.wav").string(), mp3 = (dir / "song.mp3").string();
    if (!Shell("sox -r 44100 -c 2 -n " + wav +
               " synth 10 pluck C3 pluck G3 pluck E4 pluck C2 tremolo 3 60 norm -1") ||
        !Shell("lame --quiet -V 2 " + wav + " " + mp3)) {
        std::fprintf(stderr, "bench_selection_seam: sox or lame failed\n");
        return 1;
    }
    const std::string mod = ProTracker(dir);
    audio::Init(audio::AUDIO_DEVICE_NOSOUND);

    struct Media {
        const char* name;
        std::string file;
        bool music;
        uint32_t flags;
    };
    const Media media[] = {{"MP3 (pre-scan)", mp3, false, audio::AUDIO_STREAM_PRESCAN},
                           {"WAV", wav, false, 0},
                           {"module (MOD)", mod, true, 0}};
    std::printf("Selection 2.000 s to 2.500 s played with SelectionRepeat 3 on the no-sound device.\n");
    std::printf("%-15s %5s  %-16s %-16s %-22s %-7s %-24s %-13s %s\n", "stream", "clock", "past end/pass",
                "short/pass", "max |diff| per pass", "after", "mixed/3 decodes, differ", "channel pause",
                "record pause");
    bool good = true;
    for (const double speed : {1.0, 16.0}) {
        for (const Media& m : media) {
            const Result r = Measure(m.file, m.music, m.flags, 2.0, 0.5, speed);
            if (!r.ok) return 1;
            char diffs[64] = "";
            for (double d : r.maxDiff) std::snprintf(diffs + std::strlen(diffs), sizeof diffs - std::strlen(diffs), "%s%.1g", diffs[0] ? " " : "", d);
            char whole[64];
            std::snprintf(whole, sizeof whole, "%lld/%lld, %lld", static_cast<long long>(r.mixedFrames),
                          static_cast<long long>(r.expectedFrames), static_cast<long long>(r.differentFrames));
            std::printf("%-15s %4.0fx  %-16s %-16s %-22s %-7lld %-24s %8.0f us   %.2f ms\n", m.name, speed,
                        List(r.overshoot).c_str(), List(r.undershoot).c_str(), diffs,
                        static_cast<long long>(r.framesAfterLastPass), whole, r.channelPauseUs, r.recordPauseMs);
            for (int64_t o : r.overshoot) good = good && o == 0;
            for (int64_t u : r.undershoot) good = good && u == 0;
            for (double d : r.maxDiff) good = good && d == 0;
            good = good && r.overshoot.size() == 3 && r.framesAfterLastPass == 0 && r.differentFrames == 0;
        }
    }
    std::printf("goal: 0 samples past the end, 0 short and 0 different at every pass, 3 passes, the mix equal to "
                "three decodes, nothing after the last: %s\n",
                good ? "met" : "MISSED");
    audio::Free();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return good ? 0 : 1;
}
