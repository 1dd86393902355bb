// The engine: initialisation, the channel table and the handles, errors and hooks.
#include "Engine.h"

namespace audio {
namespace detail {

namespace {
thread_local int lastError = AUDIO_OK;
}

void SetError(int code) { lastError = code; }

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

uint32_t Engine::NewHandle() {
    do {
        ++next_;
    } while (next_ == 0 || channels.count(next_) != 0);
    return next_;
}

std::shared_ptr<Channel> Engine::Find(uint32_t handle) {
    std::lock_guard lock(mutex);
    const auto it = channels.find(handle);
    if (it == channels.end()) {
        SetError(AUDIO_ERROR_HANDLE);
        return nullptr;
    }
    return it->second;
}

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

bool Init(int device) {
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
    if (engine.initialised) {  // another thread was quicker
        lock.unlock();
        output.reset();
        SetError(AUDIO_ERROR_ALREADY);
        return false;
    }
    engine.output = std::move(output);
    engine.initialised = true;
    SetError(AUDIO_OK);
    return true;
}

bool Free() {
    Engine& engine = Engine::Instance();
    std::unique_ptr<detail::Output> output;
    std::map<uint32_t, std::shared_ptr<detail::Channel>> channels;
    {
        std::lock_guard lock(engine.mutex);
        if (!engine.initialised) {
            SetError(AUDIO_ERROR_INIT);
            return false;
        }
        engine.initialised = false;
        output = std::move(engine.output);
        channels.swap(engine.channels);
    }
    output.reset();  // joins the output's thread, which may still hold a channel
    channels.clear();
    SetError(AUDIO_OK);
    return true;
}

bool Stop() {
    Engine& engine = Engine::Instance();
    {
        std::lock_guard lock(engine.mutex);
        if (!engine.initialised) {
            SetError(AUDIO_ERROR_INIT);
            return false;
        }
    }
    for (const auto& channel : engine.PlayingChannels()) {
        std::lock_guard lock(channel->mutex);
        if (channel->state == AUDIO_ACTIVE_PLAYING) channel->state = AUDIO_ACTIVE_PAUSED;
    }
    SetError(AUDIO_OK);
    return true;
}

uint32_t GetVersion() { return AUDIO_VERSION; }

int ErrorGetCode() { return detail::lastError; }

void SetNoSoundHooks(NoSoundHooks hooks) {
    Engine& engine = Engine::Instance();
    std::lock_guard lock(engine.mutex);
    engine.hooks = std::move(hooks);
    if (!(engine.hooks.speed > 0)) engine.hooks.speed = 1.0;
}

}  // namespace audio
