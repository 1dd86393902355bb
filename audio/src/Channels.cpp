// SPDX-License-Identifier: LGPL-2.1-or-later
// Channel creation and release, positions, lengths and channel information.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Engine.h"
#include "FileNames.h"
#include "TagStrings.h"

namespace audio {

using detail::Channel;
using detail::Engine;
using detail::SetError;

namespace {

// Turns file names into channels registered with the engine, and answers position, length and
// format queries on them by handle. Creation runs in stages: the source is opened, a decoder is
// found for it, and AddChannel wraps the decoder in a Channel that the engine's map then owns. The
// queries look the handle up and convert between the bytes callers count in and the frames a
// Channel counts in. The engine's mutex guards the map and the initialised flag, while a channel's
// own mutex guards its decoder and decode position.
constexpr uint32_t kMusicRate = 44100;

// Only whole files given by name pass: a memory source, a null name or a nonzero offset or length
// is refused with AUDIO_ERROR_ILLPARAM. AUDIO_UNICODE decides whether the untyped pointer is read
// as UTF-16 or as bytes, so the flag must match what the caller passed.
bool FileName(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags, std::string& path) {
    if (mem || !file || offset != 0 || length != 0) {
        SetError(AUDIO_ERROR_ILLPARAM);
        return false;
    }
    // A Unicode name carries the bytes of a name that is not UTF-8 as lone surrogates.
    path = (flags & AUDIO_UNICODE) ? quavex::toolkit::FileSystemName(static_cast<const char16_t*>(file))
                                   : std::string(static_cast<const char*>(file));
    return true;
}

// The answer can be out of date once the lock is released, which is why AddChannel tests the flag
// again under the lock it registers with.
bool Initialised() {
    Engine& engine = Engine::Instance();
    std::lock_guard lock(engine.mutex);
    if (!engine.initialised) SetError(AUDIO_ERROR_INIT);
    return engine.initialised;
}

// The file a channel is made from, once the engine runs and the file is a regular file that can
// be read; empty, with the error code set, otherwise.
detail::SourceFile OpenSource(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags) {
    std::string path;
    // The engine is tested first, so before initialisation even bad arguments report
    // AUDIO_ERROR_INIT.
    if (!Initialised() || !FileName(mem, file, offset, length, flags, path)) return {};
    int error = 0;
    detail::SourceFile source = detail::SourceFile::Open(path, error);
    if (!source) SetError(AUDIO_ERROR_FILEOPEN);
    return source;
}

// The engine's mutex is held from the test of the flag to the insertion into the map, so the
// engine state tested here still holds when the channel is registered.
uint32_t AddChannel(std::unique_ptr<detail::Decoder> decoder, uint32_t flags, bool music) {
    Engine& engine = Engine::Instance();
    std::lock_guard lock(engine.mutex);
    if (!engine.initialised) {
        SetError(AUDIO_ERROR_INIT);
        return 0;
    }
    const uint32_t handle = engine.NewHandle();
    auto channel = std::make_shared<Channel>(handle, std::move(decoder), flags, music);
    // The mixer gets a raw pointer and the map holds the owning one, so a channel must leave the
    // mixer before its last reference goes. Decode-only channels are never mixed.
    if (!channel->DecodeOnly() && !engine.AddMixed(channel.get())) {
        SetError(AUDIO_ERROR_UNKNOWN);  // more playable channels than the mixer takes
        return 0;
    }
    engine.channels.emplace(handle, std::move(channel));
    SetError(AUDIO_OK);
    return handle;
}

bool FreeChannel(uint32_t handle, bool music) {
    Engine& engine = Engine::Instance();
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(engine.mutex);
        const auto it = engine.channels.find(handle);
        // A handle of the other kind counts as unknown: StreamFree on a music handle fails and
        // leaves that channel in place.
        if (it == engine.channels.end() || it->second->music != music) {
            SetError(AUDIO_ERROR_HANDLE);
            return false;
        }
        // This copy keeps the channel alive after the map entry is erased, through the calls that
        // follow without the engine's mutex.
        channel = it->second;
        engine.channels.erase(it);
    }
    // Waits for a pass of the output that may be mixing it; it is not mixed from here on.
    engine.RemoveMixed(channel.get());
    // Declared after the shared pointer, the lock is released before that pointer can destroy the
    // channel and its mutex.
    std::lock_guard lock(channel->mutex);
    // Anyone still holding a reference sees a stopped channel, and Feed does nothing for it.
    channel->state = AUDIO_ACTIVE_STOPPED;
    SetError(AUDIO_OK);
    return true;
}

}  // namespace

uint32_t StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags) noexcept {
    return detail::Api<uint32_t>(0, [&]() -> uint32_t {
        const detail::SourceFile source = OpenSource(mem, file, offset, length, flags);
        if (!source) return 0;
        std::unique_ptr<detail::Decoder> decoder = detail::OpenSndfileDecoder(source);
        // The MPEG decoder is tried only when the sndfile one does not take the source; prescan
        // matters to this second attempt alone.
        if (!decoder) decoder = detail::OpenMpegDecoder(source, (flags & AUDIO_STREAM_PRESCAN) != 0);
        if (!decoder) {
            SetError(AUDIO_ERROR_FORMAT);
            return 0;
        }
        // Other flag bits are dropped here, so they never reach the channel or the flags
        // ChannelGetInfo reports.
        const uint32_t kept = AUDIO_UNICODE | AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN | AUDIO_SAMPLE_FLOAT;
        return AddChannel(std::move(decoder), flags & kept, false);
    });
}

uint32_t MusicLoad(bool mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags, uint32_t freq) noexcept {
    return detail::Api<uint32_t>(0, [&]() -> uint32_t {
        const detail::SourceFile source = OpenSource(mem, file, offset, length, flags);
        if (!source) return 0;
        // A freq of 0 selects 44100; any other value is the rate the module is rendered at,
        // accepted from 1000 to 384000 inclusive.
        const uint32_t rate = freq == 0 ? kMusicRate : freq;
        if (rate < 1000 || rate > 384000) {
            SetError(AUDIO_ERROR_ILLPARAM);
            return 0;
        }
        std::unique_ptr<detail::Decoder> decoder = detail::OpenModuleDecoder(source, rate);
        if (!decoder) {
            SetError(AUDIO_ERROR_FORMAT);
            return 0;
        }
        const uint32_t kept = AUDIO_UNICODE | AUDIO_STREAM_DECODE | AUDIO_STREAM_PRESCAN | AUDIO_SAMPLE_FLOAT |
                              AUDIO_MUSIC_STOPBACK;
        return AddChannel(std::move(decoder), flags & kept, true);
    });
}

bool StreamFree(uint32_t handle) noexcept {
    return detail::Api(false, [&] { return FreeChannel(handle, false); });
}
bool MusicFree(uint32_t handle) noexcept {
    return detail::Api(false, [&] { return FreeChannel(handle, true); });
}

namespace {
// The channel behind handle for a position in bytes, the only mode this layer counts in; null
// (with the error set) for an unknown handle or another mode.
std::shared_ptr<Channel> FindForBytes(uint32_t handle, uint32_t mode) {
    auto channel = Engine::Instance().Find(handle);
    if (channel && mode != AUDIO_POS_BYTE) {
        SetError(AUDIO_ERROR_ILLPARAM);
        return nullptr;
    }
    return channel;
}
}  // namespace

int64_t ChannelGetLength(uint32_t handle, uint32_t mode) noexcept {
    return detail::Api<int64_t>(-1, [&]() -> int64_t {
        const auto channel = FindForBytes(handle, mode);
        if (!channel) return -1;
        std::lock_guard lock(channel->mutex);
        const int64_t frames = channel->LengthFrames();
        // A decoder that does not know the length may report a huge count: unknown, not a product
        // that overflows.
        if (frames < 0 || frames > INT64_MAX / std::max<int64_t>(channel->BytesPerFrame(), 1)) {
            SetError(AUDIO_ERROR_UNKNOWN);
            return -1;
        }
        SetError(AUDIO_OK);
        return frames * channel->BytesPerFrame();
    });
}

int64_t ChannelGetPosition(uint32_t handle, uint32_t mode) noexcept {
    return detail::Api<int64_t>(-1, [&]() -> int64_t {
        const auto channel = FindForBytes(handle, mode);
        if (!channel) return -1;
        SetError(AUDIO_OK);
        // The played position is atomic, so a playing channel can be polled without waiting for
        // the feeder to finish decoding. A decode-only channel reports its plain decode position,
        // which needs the mutex below.
        if (!channel->DecodeOnly()) return channel->PositionFrames() * channel->BytesPerFrame();  // no lock
        std::lock_guard lock(channel->mutex);
        return channel->PositionFrames() * channel->BytesPerFrame();
    });
}

bool ChannelSetPosition(uint32_t handle, int64_t pos, uint32_t mode) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = FindForBytes(handle, mode);
        if (!channel) return false;
        std::lock_guard lock(channel->mutex);
        // The division rounds down to a whole frame: with 4-byte frames, byte 10 seeks to frame 2.
        // A position past a known length or a failed seek also ends in AUDIO_ERROR_POSITION.
        if (pos < 0 || !channel->SetPositionFrames(pos / channel->BytesPerFrame())) {
            SetError(AUDIO_ERROR_POSITION);
            return false;
        }
        SetError(AUDIO_OK);
        return true;
    });
}

double ChannelBytes2Seconds(uint32_t handle, int64_t pos) noexcept {
    return detail::Api<double>(-1.0, [&]() -> double {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return -1;
        if (pos < 0) {
            SetError(AUDIO_ERROR_ILLPARAM);
            return -1;
        }
        SetError(AUDIO_OK);
        // The cast comes first so that fractions survive: 88200 bytes of 4-byte frames at 44100 Hz
        // give 0.5 seconds. The position is not compared with the channel's length.
        return static_cast<double>(pos) / channel->BytesPerFrame() / channel->rate;
    });
}

bool ChannelGetInfo(uint32_t handle, AudioChannelInfo* info) noexcept {
    return detail::Api<bool>(false, [&]() -> bool {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return false;
        if (!info) {
            SetError(AUDIO_ERROR_ILLPARAM);
            return false;
        }
        // Rate, channel count and flags are constants of the channel, so they are read without its
        // mutex.
        info->freq = channel->rate;
        info->chans = channel->chans;
        info->flags = channel->flags;
        info->ctype = channel->Source().Type();
        info->origres = channel->Source().SourceBits();
        SetError(AUDIO_OK);
        return true;
    });
}

}  // namespace audio
