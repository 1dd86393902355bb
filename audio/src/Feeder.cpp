// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Feeder.h"

#include <chrono>

#include "Engine.h"

namespace audio::detail {

Feeder::Feeder() : thread_([this] { Run(); }) {}

Feeder::~Feeder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Feeder::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

void Feeder::Run() {
    Engine& engine = Engine::Instance();
    std::vector<std::shared_ptr<Channel>> playing;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        woken_ = false;
        lock.unlock();
        playing = engine.PlayingChannels();
        const bool idle = playing.empty();
        // A block for each channel in turn, until every ring is full.
        for (bool worked = true; worked;) {
            worked = false;
            for (const auto& channel : playing) {
                std::lock_guard channelLock(channel->mutex);
                worked = channel->Feed() || worked;
            }
        }
        playing.clear();
        lock.lock();
        // The output drains a ring of 8 blocks of 1024 frames in no less than about 20 ms at
        // 384 kHz; a look every 2 ms keeps it full. With nothing playing there is nothing to
        // look at until a channel starts (Play wakes the feeder, the only way into playing), so
        // an idle engine, such as one that only decodes, does not wake 500 times a second.
        if (stop_ || woken_) continue;
        if (idle)
            wake_.wait(lock, [&] { return stop_ || woken_; });
        else
            wake_.wait_for(lock, std::chrono::milliseconds(2));
    }
}

void WakeFeeder() {
    Engine& engine = Engine::Instance();
    std::lock_guard lock(engine.mutex);
    if (engine.feeder) engine.feeder->Wake();
    if (engine.output) engine.output->Wake();
}

}  // namespace audio::detail
