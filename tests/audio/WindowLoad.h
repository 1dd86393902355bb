// SPDX-License-Identifier: LGPL-2.1-or-later
// The load a display puts on the backend while it plays: a window thread polling positions, states,
// volumes and spectra of every channel about once a millisecond, and a control thread that starts,
// pauses, seeks, slides and stops channels, while one channel repeats a selection through its
// position synchronisation. Used by the load test (under the thread sanitizer) and by the
// benchmark that prints the output's counts. No test framework here: the caller checks.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AudioBackend.h"

namespace windowload {

struct Result {
    bool mediaMade = false;
    bool finished = false;           // the selection was repeated to its end in time
    int repeats = 0;                 // synchronisations that fired
    size_t played = 0;               // frames of the selection channel played
    size_t wrongFrames = 0;          // played frames that were not the selection's, in order
    int64_t finalPosition = -1;      // bytes, after the last repeat
    uint64_t polls = 0, controls = 0;
    audio::AudioMixStats stats;
};

namespace detail {

struct Selection {
    int64_t start = 0;
    std::atomic<int> remaining{0};
    std::atomic<int> fired{0};
};

inline void SelectionEnd(uint32_t, uint32_t channel, uint32_t, void* user) {
    auto* s = static_cast<Selection*>(user);
    ++s->fired;
    if (--s->remaining > 0) {
        audio::ChannelSetPosition(channel, s->start, audio::AUDIO_POS_BYTE);
    } else {
        audio::ChannelPause(channel);
    }
}

// A 44.1 kHz mono 16-bit WAV whose sample i is i, so each played value tells its frame.
inline bool MonoRamp(const std::string& path, uint32_t frames) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f), u32(36 + frames * 2), std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    std::fwrite("data", 1, 4, f), u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(i));
    return std::fclose(f) == 0;
}

inline bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace detail

// Runs the load in folder dir (made by the caller) on an initialised no-sound engine. The
// selection (frames 5000 to 9000 of a mono ramp) is played repeats times at the given clock speed
// while the other channels are played and handled.
inline Result Run(const std::string& dir, int repeats = 40, double speed = 2.0) {
    using namespace audio;
    using namespace std::chrono_literals;
    Result result;
    const std::string ramp = dir + "/ramp.wav", tone = dir + "/tone.wav", mp3 = dir + "/tone.mp3";
    // Sample i of the ramp is i / 32768, so each played value tells its frame.
    if (!detail::MonoRamp(ramp, 29000) || !detail::Shell("sox -n -r 44100 -c 2 " + tone + " synth 8 sine 300 sine 500") ||
        !detail::Shell("lame --quiet -b 128 " + tone + " " + mp3))
        return result;
    result.mediaMade = true;

    std::mutex capturedMutex;
    std::vector<float> captured;
    captured.reserve(static_cast<size_t>(repeats) * 4001 + 1024);
    std::atomic<uint32_t> selectionChannel{0};
    NoSoundHooks hooks;
    hooks.speed = speed;
    hooks.capture = [&](uint32_t channel, const float* frames, size_t count, uint32_t) {
        if (channel != selectionChannel) return;
        std::lock_guard lock(capturedMutex);
        captured.insert(captured.end(), frames, frames + count);
    };
    SetNoSoundHooks(hooks);
    GetMixStats(true);

    const uint32_t selection = StreamCreateFile(false, ramp.c_str(), 0, 0, 0);
    std::vector<uint32_t> others;
    for (int i = 0; i < 2; ++i) others.push_back(StreamCreateFile(false, tone.c_str(), 0, 0, 0));
    for (int i = 0; i < 2; ++i) others.push_back(StreamCreateFile(false, mp3.c_str(), 0, 0, AUDIO_SAMPLE_FLOAT));
    std::vector<uint32_t> all = others;
    all.push_back(selection);
    selectionChannel = selection;

    detail::Selection sel;
    sel.start = 5000 * 2;
    sel.remaining = repeats;
    const int64_t end = 9001 * 2;
    ChannelSetSync(selection, AUDIO_SYNC_POS, end, detail::SelectionEnd, &sel);
    ChannelSetPosition(selection, sel.start, AUDIO_POS_BYTE);
    for (uint32_t h : others) ChannelPlay(h, false);
    ChannelPlay(selection, false);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> polls{0}, controls{0};
    std::thread window([&] {
        float fft[1024];
        float volume = 0;
        while (!stop) {
            for (uint32_t h : all) {
                ChannelGetPosition(h, AUDIO_POS_BYTE);
                ChannelIsActive(h);
                ChannelGetAttribute(h, AUDIO_ATTRIB_VOL, &volume);
                ChannelGetData(h, fft, AUDIO_DATA_FFT512);
                ChannelGetData(h, fft, AUDIO_DATA_FFT512 | AUDIO_DATA_FFT_INDIVIDUAL);
            }
            ++polls;
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread control([&] {
        std::mt19937 random(7);
        while (!stop) {
            const uint32_t h = others[random() % others.size()];
            switch (random() % 6) {
                case 0: ChannelPlay(h, false); break;
                case 1: ChannelPause(h); break;
                case 2: ChannelSetPosition(h, static_cast<int64_t>(random() % (44100 * 7)) * 4, AUDIO_POS_BYTE); break;
                case 3: ChannelSlideAttribute(h, AUDIO_ATTRIB_VOL, static_cast<float>(random() % 100), 50); break;
                case 4: ChannelStop(h); break;
                default: ChannelPlay(h, true); break;
            }
            ++controls;
            std::this_thread::sleep_for(5ms);
        }
    });

    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (ChannelIsActive(selection) != AUDIO_ACTIVE_PAUSED && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(2ms);
    stop = true;
    window.join();
    control.join();

    result.finished = ChannelIsActive(selection) == AUDIO_ACTIVE_PAUSED;
    result.repeats = sel.fired;
    result.finalPosition = ChannelGetPosition(selection, AUDIO_POS_BYTE);
    for (uint32_t h : all) StreamFree(h);
    SetNoSoundHooks({});
    result.stats = GetMixStats(true);
    result.polls = polls;
    result.controls = controls;
    result.played = captured.size();
    for (size_t i = 0; i < captured.size(); ++i)
        if (std::lround(captured[i] * 32768.0f) != 5000 + static_cast<long>(i % 4001)) ++result.wrongFrames;
    return result;
}

}  // namespace windowload
