// SPDX-License-Identifier: LGPL-2.1-or-later
// The no-sound device: every playing channel advances by (time passed x its own sample rate)
// frames on a clock thread; what is rendered goes to the capture hook only.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "Engine.h"

namespace audio::detail {
namespace {

class NoSoundOutput final : public Output {
public:
    NoSoundOutput() : thread_([this] { Run(); }) {}
    ~NoSoundOutput() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    }

private:
    // A pass every 5 ms while a channel plays. With none playing the clock stops until one starts
    // (Play wakes it): an engine that only decodes, as the waveform cache does, is not woken 200
    // times a second for nothing.
    void Run() {
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        bool playing = false;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (playing) {
                wake_.wait_for(lock, std::chrono::milliseconds(5));
            } else {
                wake_.wait(lock, [&] { return stop_ || woken_; });
                last = Clock::now();  // the time stood still meanwhile
            }
            woken_ = false;
            if (stop_) break;
            const auto now = Clock::now();
            const double seconds = std::chrono::duration<double>(now - last).count();
            last = now;
            lock.unlock();
            playing = Tick(seconds);
            lock.lock();
        }
    }

    // One pass: every playing channel takes the frames its clock made due, from its ring only.
    // Whether a channel played.
    static bool Tick(double seconds) {
        Engine& engine = Engine::Instance();
        const auto start = std::chrono::steady_clock::now();
        bool starved = false, playing = false;
        {
            std::lock_guard lock(engine.mixLock);
            const NoSoundHooks& hooks = *engine.hooks;
            const CaptureFn* capture = hooks.capture ? &hooks.capture : nullptr;
            for (Channel* channel : engine.mixed) {
                if (channel->state != AUDIO_ACTIVE_PLAYING) continue;
                playing = true;
                const double due = seconds * hooks.speed * channel->rate + channel->clockCarry;
                auto frames = static_cast<int64_t>(due);
                channel->clockCarry = due - static_cast<double>(frames);
                while (frames > 0) {
                    const int64_t n = std::min(frames, channel->ScratchFrames());
                    if (channel->Pull(channel->scratch.data(), n, capture, starved) < n) break;
                    frames -= n;
                }
            }
        }
        const auto took = std::chrono::steady_clock::now() - start;
        engine.CountPass(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(), starved);
        if (seconds > 0.020) ++engine.missed;
        return playing;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Output> StartNoSoundOutput() { return std::make_unique<NoSoundOutput>(); }

}  // namespace audio::detail
