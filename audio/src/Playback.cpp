// SPDX-License-Identifier: LGPL-2.1-or-later
// Playback control, the volume attribute and synchronisations.
#include <atomic>
#include <cmath>

#include "Engine.h"

namespace audio {

using detail::Channel;
using detail::Engine;
using detail::SetError;

namespace {

// A channel that can be played (not decode only).
std::shared_ptr<Channel> Playable(uint32_t handle) {
    // On null the error is already set, AUDIO_ERROR_HANDLE by Find or AUDIO_ERROR_DECODE here, so
    // callers can simply return.
    auto channel = Engine::Instance().Find(handle);
    if (channel && channel->DecodeOnly()) {
        SetError(AUDIO_ERROR_DECODE);
        return nullptr;
    }
    return channel;
}

// Sets the calling thread's error and passes ok through; error is ignored when ok is true.
bool Done(bool ok, int error) {
    SetError(ok ? AUDIO_OK : error);
    return ok;
}

}  // namespace

// An unknown handle also gives AUDIO_ACTIVE_STOPPED; only the error code tells it from a channel
// that has stopped.
uint32_t ChannelIsActive(uint32_t handle) noexcept {
    return detail::Api<uint32_t>(AUDIO_ACTIVE_STOPPED, [&]() -> uint32_t {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return AUDIO_ACTIVE_STOPPED;
        SetError(AUDIO_OK);
        // The state is atomic, so a caller that polls it does not wait while the feeder decodes a
        // block under the channel's mutex.
        if (!channel->DecodeOnly()) return channel->state;  // no lock
        // A decode-only channel reports playing until its source has ended, whether or not anyone
        // is reading from it.
        std::lock_guard lock(channel->mutex);
        return channel->Ended() ? AUDIO_ACTIVE_STOPPED : AUDIO_ACTIVE_PLAYING;
    });
}

bool ChannelPlay(uint32_t handle, bool restart) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Playable(handle);
        if (!channel) return false;
        // The feeder holds the same mutex around Feed, so a start or restart never falls in the
        // middle of a block.
        std::lock_guard lock(channel->mutex);
        return Done(channel->Play(restart), AUDIO_ERROR_POSITION);
    });
}

bool ChannelPause(uint32_t handle) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Playable(handle);
        if (!channel) return false;
        std::lock_guard lock(channel->mutex);
        // A refused pause is reported as AUDIO_ERROR_ALREADY.
        return Done(channel->Pause(), AUDIO_ERROR_ALREADY);
    });
}

bool ChannelStop(uint32_t handle) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        // Uses Find and not Playable, so decode-only channels can be stopped too.
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return false;
        std::lock_guard lock(channel->mutex);
        channel->Stop();
        return Done(true, AUDIO_OK);
    });
}

// The second argument is ignored. The call returns without waiting for the feeder, so the buffer
// may not be filled yet.
bool ChannelUpdate(uint32_t handle, uint32_t) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        // The feeder keeps every playing channel's buffer filled; this only asks it to look now.
        const bool ok = Playable(handle) != nullptr;
        // WakeFeeder takes the engine's mutex, which is not recursive; Find has released it by
        // now.
        if (ok) detail::WakeFeeder();
        return Done(ok, AUDIO_ERROR_HANDLE);
    });
}

bool ChannelSetAttribute(uint32_t handle, uint32_t attrib, float value) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return false;
        // NaN and infinities are refused here, but no range is checked; any finite value goes on
        // to SetVolume.
        if (attrib != AUDIO_ATTRIB_VOL || !std::isfinite(value)) return Done(false, AUDIO_ERROR_ILLPARAM);
        channel->SetVolume(value);
        return Done(true, AUDIO_OK);
    });
}

bool ChannelGetAttribute(uint32_t handle, uint32_t attrib, float* value) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return false;
        // On failure the caller's variable is left untouched.
        if (attrib != AUDIO_ATTRIB_VOL || !value) return Done(false, AUDIO_ERROR_ILLPARAM);
        *value = channel->Volume();
        return Done(true, AUDIO_OK);
    });
}

// Takes the same attribute and the same finite values as ChannelSetAttribute, with value as the
// target and timeMs as the duration handed to SlideVolume.
bool ChannelSlideAttribute(uint32_t handle, uint32_t attrib, float value, uint32_t timeMs) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return false;
        if (attrib != AUDIO_ATTRIB_VOL || !std::isfinite(value)) return Done(false, AUDIO_ERROR_ILLPARAM);
        channel->SlideVolume(value, timeMs);
        return Done(true, AUDIO_OK);
    });
}

uint32_t ChannelSetSync(uint32_t handle, uint32_t type, int64_t param, SYNCPROC* proc, void* user) noexcept {
    return detail::Api<uint32_t>(0, [&]() -> uint32_t {
        // One counter serves all channels, and its atomic increment gives threads that call at
        // once different numbers.
        static std::atomic<uint32_t> nextSync{0};
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return 0;
        // A negative param is an error only for a position; for AUDIO_SYNC_END param is not used
        // at all.
        if ((type != AUDIO_SYNC_POS && type != AUDIO_SYNC_END) || !proc || (type == AUDIO_SYNC_POS && param < 0)) {
            SetError(AUDIO_ERROR_ILLPARAM);
            return 0;
        }
        // 0 means failure to the caller, so it is skipped when the counter wraps.
        uint32_t sync = 0;
        while (sync == 0) sync = ++nextSync;
        // Keeps the feeder from working on the channel while its synchronisations change.
        std::lock_guard lock(channel->mutex);
        // The position arrives in bytes and is kept in frames, rounded down: at 8 bytes a frame,
        // 4100 gives frame 512. An end synchronisation stores 0.
        const int64_t frame = type == AUDIO_SYNC_POS ? param / channel->BytesPerFrame() : 0;
        SetError(AUDIO_OK);
        return channel->AddSync(sync, type, frame, proc, user);
    });
}

bool ChannelRemoveSync(uint32_t handle, uint32_t sync) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return false;
        std::lock_guard lock(channel->mutex);
        // An unknown sync gives the same AUDIO_ERROR_HANDLE as an unknown channel.
        return Done(channel->RemoveSync(sync), AUDIO_ERROR_HANDLE);
    });
}

}  // namespace audio
