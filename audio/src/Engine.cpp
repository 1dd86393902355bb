// SPDX-License-Identifier: LGPL-2.1-or-later
// The engine: initialisation, the channel table and the handles, errors and hooks.
#include "Engine.h"

#include <algorithm>

namespace audio {
namespace detail {

namespace {
// Each thread has its own code, so a failure on the feeder's thread never shows up in a caller's
// ErrorGetCode.
thread_local int lastError = AUDIO_OK;
}

void SetError(int code) noexcept { lastError = code; }

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

Engine::Engine() : hooks(std::make_unique<NoSoundHooks>()) { mixed.reserve(kMaxMixed); }

Engine::~Engine() {
    output.reset();
    feeder.reset();
}

// Refuses an entry once kMaxMixed are held, so push_back never outgrows the reserved capacity and
// nothing is allocated while the spin lock is held.
bool Engine::AddMixed(Channel* channel) {
    std::lock_guard lock(mixLock);
    if (mixed.size() >= kMaxMixed) return false;
    mixed.push_back(channel);
    return true;
}

// A pass holds mixLock from start to end, so once this returns no pass is still using the channel.
// A channel that is not in the list is ignored.
void Engine::RemoveMixed(Channel* channel) {
    std::lock_guard lock(mixLock);
    const auto it = std::find(mixed.begin(), mixed.end(), channel);
    if (it != mixed.end()) mixed.erase(it);
}

void Engine::ClearMixed() {
    std::lock_guard lock(mixLock);
    mixed.clear();
}

void Engine::SetHooks(NoSoundHooks newHooks) {
    // Written as a negation so that NaN is replaced as well as zero and negative speeds; the
    // no-sound clock multiplies the elapsed time by this value.
    if (!(newHooks.speed > 0)) newHooks.speed = 1.0;
    // Allocated before the lock is taken, so the output waits for no more than a pointer swap.
    auto fresh = std::make_unique<NoSoundHooks>(std::move(newHooks));
    {
        std::lock_guard lock(mixLock);
        hooks.swap(fresh);
    }
    // The old hooks go here, outside the lock and after any pass that used them.
}

void Engine::CountPass(int64_t nanoseconds, bool starved) {
    ++passes;
    if (starved) ++late;
    int64_t longest = longestPassNs.load();
    // A failed exchange reloads longest, so the test runs again on the newest value. With 3 stored
    // and a pass of 5, another thread storing 7 first makes the exchange fail, and the loop ends
    // with 7 kept.
    while (nanoseconds > longest && !longestPassNs.compare_exchange_weak(longest, nanoseconds)) {
    }
}

// The caller must hold mutex, since the table is searched. The first handle is 0x10001. After
// 0xFFFFFFFF the counter wraps to 0, which is skipped because it is no valid handle, and numbers
// still in the table are passed over.
uint32_t Engine::NewHandle() {
    do {
        ++next_;
    } while (next_ == 0 || channels.count(next_) != 0);
    return next_;
}

// The returned pointer shares ownership, so the channel outlives the lock even if Free empties the
// table meanwhile. Only failure sets the error code; success is left for the caller to report.
std::shared_ptr<Channel> Engine::Find(uint32_t handle) {
    std::lock_guard lock(mutex);
    const auto it = channels.find(handle);
    if (it == channels.end()) {
        SetError(AUDIO_ERROR_HANDLE);
        return nullptr;
    }
    return it->second;
}

// Returns a snapshot, so the feeder can lock and feed each channel without holding the engine's
// mutex. A channel's state may have changed by the time the caller looks at it.
std::vector<std::shared_ptr<Channel>> Engine::PlayingChannels() {
    std::vector<std::shared_ptr<Channel>> playing;
    std::lock_guard lock(mutex);
    for (const auto& [handle, channel] : channels)
        if (channel->state == AUDIO_ACTIVE_PLAYING) playing.push_back(channel);
    return playing;
}

}  // namespace detail

using detail::Engine;
using detail::SetError;

bool Init(int device) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        Engine& engine = Engine::Instance();
        std::unique_lock lock(engine.mutex);
        if (engine.initialised) {
            SetError(AUDIO_ERROR_ALREADY);
            return false;
        }
        lock.unlock();  // the output's thread takes the engine's lock
        std::unique_ptr<detail::Output> output;
        if (device == AUDIO_DEVICE_NOSOUND)
            output = detail::StartNoSoundOutput();
        else if (device == AUDIO_DEVICE_DEFAULT || device > 0)
            output = detail::StartPortAudioOutput(device < 0 ? -1 : device - 1);
        if (!output) {
            SetError(AUDIO_ERROR_DEVICE);
            return false;
        }
        lock.lock();
        // The lock was released while the device opened, so the earlier check no longer holds.
        if (engine.initialised) {  // another thread was quicker
            // Unlocked first, because destroying the output waits for its thread.
            lock.unlock();
            output.reset();
            SetError(AUDIO_ERROR_ALREADY);
            return false;
        }
        engine.output = std::move(output);
        engine.feeder = std::make_unique<detail::Feeder>();
        engine.initialised = true;
        SetError(AUDIO_OK);
        return true;
    });
}

bool Free() noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        Engine& engine = Engine::Instance();
        std::unique_ptr<detail::Output> output;
        std::unique_ptr<detail::Feeder> feeder;
        std::map<uint32_t, std::shared_ptr<detail::Channel>> channels;
        {
            std::lock_guard lock(engine.mutex);
            if (!engine.initialised) {
                SetError(AUDIO_ERROR_INIT);
                return false;
            }
            if (engine.feeder->OnFeederThread()) {  // it cannot wait for its own end
                SetError(AUDIO_ERROR_ILLPARAM);
                return false;
            }
            // Everything is moved out under the lock but destroyed after it: the feeder takes this
            // mutex in PlayingChannels, so joining it here would deadlock.
            engine.initialised = false;
            output = std::move(engine.output);
            feeder = std::move(engine.feeder);
            channels.swap(engine.channels);
        }
        output.reset();  // stops the output, which may still be mixing a channel
        feeder.reset();  // joins the feeder, which may still be feeding one
        // The mix list holds raw pointers, so it is emptied before the table lets go of the
        // channels.
        engine.ClearMixed();
        channels.clear();
        SetError(AUDIO_OK);
        return true;
    });
}

bool Stop() noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        Engine& engine = Engine::Instance();
        {
            std::lock_guard lock(engine.mutex);
            if (!engine.initialised) {
                SetError(AUDIO_ERROR_INIT);
                return false;
            }
        }
        for (const auto& channel : engine.PlayingChannels()) {
            // Set afresh for each channel, as a failed exchange overwrites it. The exchange pauses
            // only a channel that is still playing, so one that stopped since the snapshot stays
            // stopped.
            uint32_t playing = AUDIO_ACTIVE_PLAYING;
            channel->state.compare_exchange_strong(playing, AUDIO_ACTIVE_PAUSED);
        }
        SetError(AUDIO_OK);
        return true;
    });
}

uint32_t GetVersion() noexcept { return AUDIO_VERSION; }

int ErrorGetCode() noexcept { return detail::lastError; }

// Works before Init, and the hooks outlast Free, because they belong to the engine object and not
// to its output.
void SetNoSoundHooks(NoSoundHooks hooks) noexcept {
    detail::Api([&] { Engine::Instance().SetHooks(std::move(hooks)); });
}

AudioMixStats GetMixStats(bool reset) noexcept {
    return detail::Api<AudioMixStats>(AudioMixStats{}, [&]() -> AudioMixStats {
        Engine& engine = Engine::Instance();
        AudioMixStats stats;
        // With reset, exchange reads and clears in one step, so no count is lost in between. The
        // four values are taken one after another, so a pass that ends meanwhile may appear in
        // only some of them.
        stats.passes = reset ? engine.passes.exchange(0) : engine.passes.load();
        stats.late = reset ? engine.late.exchange(0) : engine.late.load();
        stats.missed = reset ? engine.missed.exchange(0) : engine.missed.load();
        // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
        stats.longestPassMs = static_cast<double>(reset ? engine.longestPassNs.exchange(0) : engine.longestPassNs.load()) / 1e6;
        return stats;
    });
}

}  // namespace audio
