// The no-sound device: every playing channel advances by (time passed x its own sample rate)
// frames on a clock thread; what is rendered goes to the capture hook only.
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

private:
    void Run() {
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        std::vector<float> scratch;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(5));
            if (stop_) break;
            const auto now = Clock::now();
            const double seconds = std::chrono::duration<double>(now - last).count();
            last = now;
            lock.unlock();
            Tick(seconds, scratch);
            lock.lock();
        }
    }

    static void Tick(double seconds, std::vector<float>& scratch) {
        Engine& engine = Engine::Instance();
        NoSoundHooks hooks;
        {
            std::lock_guard lock(engine.mutex);
            hooks = engine.hooks;
        }
        for (const auto& channel : engine.PlayingChannels()) {
            std::lock_guard lock(channel->mutex);
            if (channel->state != AUDIO_ACTIVE_PLAYING) continue;
            const double due = seconds * hooks.speed * channel->rate + channel->clockCarry;
            const auto frames = static_cast<int64_t>(due);
            channel->clockCarry = due - static_cast<double>(frames);
            scratch.resize(static_cast<size_t>(frames) * channel->chans);
            channel->Render(scratch.data(), frames, hooks.capture);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Output> StartNoSoundOutput() { return std::make_unique<NoSoundOutput>(); }

}  // namespace audio::detail
