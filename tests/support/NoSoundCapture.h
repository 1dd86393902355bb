// SPDX-License-Identifier: LGPL-2.1-or-later
// What the audio engine's no-sound device plays, caught for tests, and the ramp file that makes
// each caught sample tell the frame it came from.
#pragma once

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AudioBackend.h"
#include "MediaFiles.h"
#include "TempFolder.h"

namespace testsupport {

// Catches the samples the no-sound device renders, of every channel in the order rendered, while
// it lives; the device plays speed times faster than the clock.
class Capture {
public:
    explicit Capture(double speed = 1.0) {
        audio::NoSoundHooks hooks;
        hooks.speed = speed;
        hooks.capture = [this](uint32_t, const float* frames, size_t count, uint32_t chans) {
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), frames, frames + count * chans);
        };
        audio::SetNoSoundHooks(hooks);
    }
    ~Capture() { audio::SetNoSoundHooks({}); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<float> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

private:
    std::mutex mutex_;
    std::vector<float> samples_;
};

// A mono 16-bit WAV at 44.1 kHz whose sample i holds i (mod 30000), so that a captured value
// tells its frame (FrameOf).
inline std::string Ramp(const TempDir& dir, int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(i % 30000);
    return Wav16(dir, "ramp.wav", 44100, 1, samples);
}

// The ramp frame a captured float sample came from.
inline int FrameOf(float v) { return static_cast<int>(std::lround(v * 32768.0f)); }

}  // namespace testsupport
