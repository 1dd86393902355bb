// Support of the pointer and playback tests: a component with one stream open (its waveform
// cache computed in line), the samples the no-sound device plays, self-describing ramp media,
// and peers that reach the component's private pointer and playback state.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "ComponentFixture.h"
#include "QuavexTestAccess.h"

namespace quavextest {

// What the no-sound device plays, per channel, as float samples; the clock runs Speed times
// real time.
class PlayedSamples {
public:
    explicit PlayedSamples(double Speed = 1.0) {
        audio::NoSoundHooks hooks;
        hooks.speed = Speed;
        hooks.capture = [this](uint32_t, const float* frames, size_t count, uint32_t chans) {
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), frames, frames + count * chans);
        };
        audio::SetNoSoundHooks(hooks);
    }
    ~PlayedSamples() { audio::SetNoSoundHooks({}); }
    PlayedSamples(const PlayedSamples&) = delete;
    PlayedSamples& operator=(const PlayedSamples&) = delete;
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

inline void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A mono 16-bit WAV whose sample i holds i modulo 30000, so that every played sample tells its
// frame: frame = round(sample x 32768).
inline std::string MakeRamp(const TempDir& dir, const std::string& name, int frames, uint32_t rate = 44100) {
    std::vector<uint8_t> b;
    const auto data = static_cast<uint32_t>(frames * 2);
    for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
    PutLE(b, 36 + data, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    PutLE(b, 16, 4);
    PutLE(b, 1, 2);
    PutLE(b, 1, 2);
    PutLE(b, rate, 4);
    PutLE(b, rate * 2, 4);
    PutLE(b, 2, 2);
    PutLE(b, 16, 2);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    PutLE(b, data, 4);
    for (int i = 0; i < frames; ++i) PutLE(b, static_cast<uint16_t>(i % 30000), 2);
    const std::string path = dir.Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

inline int FrameOf(float v) { return static_cast<int>(std::lround(v * 32768.0f)); }

class InteractionFixture : public ComponentFixture {
protected:
    // Opens path into slot 0 with its cache computed in line and makes it the active stream.
    void Open(const std::string& path) {
        comp->SetCacheSampleInSeparateThread(false);
        ASSERT_TRUE(comp->StreamOpen(U16(path), 0, 0));
        comp->SetActiveIndex(0);
        ASSERT_NE(Item().Channel, 0u);
        ASSERT_GT(Item().Length, 0);
    }
    quavex::TBassStreamItem& Item() { return comp->Streams().Index[0]; }
    // Processes events while waiting (the record is written on this thread).
    template <class F>
    bool Until(F done, int timeoutMs = 30000) {
        return QTest::qWaitFor(done, timeoutMs);
    }
};

}  // namespace quavextest
