// SPDX-License-Identifier: LGPL-2.1-or-later
// Data requests: samples in the channel's format or as floats, and magnitude spectra.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Engine.h"
#include "Spectrum.h"

namespace audio {

using detail::Channel;
using detail::Engine;
using detail::SetError;

namespace {

constexpr uint32_t kFftFlag = 0x80000000;
constexpr uint32_t kFftSizeMask = 0x0F;
constexpr uint32_t kByteCountMask = 0x0FFFFFFF;

detail::Spectrum& SpectrumOf(uint32_t size) {
    thread_local std::map<uint32_t, std::unique_ptr<detail::Spectrum>> spectra;
    auto& slot = spectra[size];
    if (!slot) slot = std::make_unique<detail::Spectrum>(size);
    return *slot;
}

// Rounds half away from zero and saturates, as std::round and a clamp would, in a form that runs
// as vector instructions (std::round is a library call per sample without SSE4.1). NaN gives 0.
void ToInt16(const float* in, size_t count, void* out) {
    auto* dest = static_cast<int16_t*>(out);
    for (size_t i = 0; i < count; ++i) {
        float v = in[i] * 32768.0f;
        v = v == v ? v : 0.0f;
        v = v > -32769.0f ? v : -32769.0f;
        v = v < 32768.0f ? v : 32768.0f;
        const auto whole = static_cast<int32_t>(v);
        const float frac = v - static_cast<float>(whole);
        int32_t rounded = whole + (frac >= 0.5f ? 1 : 0) - (frac <= -0.5f ? 1 : 0);
        rounded = rounded > -32768 ? rounded : -32768;
        rounded = rounded < 32767 ? rounded : 32767;
        dest[i] = static_cast<int16_t>(rounded);
    }
}

// The frames a request works on: consumed from a decoder, or the last ones played.
int64_t TakeFrames(Channel& channel, float* frames, int64_t count) {
    if (channel.DecodeOnly()) return channel.Decode(frames, count);
    channel.History(frames, count);
    return count;
}

int64_t Spectra(Channel& channel, void* buffer, uint32_t request) {
    const uint32_t code = request & kFftSizeMask;
    if (code > 5) {
        SetError(AUDIO_ERROR_ILLPARAM);
        return -1;
    }
    const uint32_t size = 256u << code;
    const uint32_t chans = channel.chans;
    thread_local std::vector<float> frames;
    frames.resize(static_cast<size_t>(size) * chans);
    const int64_t got = TakeFrames(channel, frames.data(), size);
    if (got == 0) {
        SetError(AUDIO_ERROR_ENDED);
        return 0;
    }
    // A short last block is completed with silence.
    std::fill(frames.begin() + got * chans, frames.end(), 0.0f);
    const bool individual = (request & AUDIO_DATA_FFT_INDIVIDUAL) != 0;
    SpectrumOf(size).Compute(frames.data(), chans, individual, static_cast<float*>(buffer));
    SetError(AUDIO_OK);
    return got * channel.BytesPerFrame();
}

int64_t Samples(Channel& channel, void* buffer, uint32_t request) {
    const bool asFloat = (request & AUDIO_DATA_FLOAT) != 0 || channel.FloatSamples();
    const uint32_t sampleBytes = asFloat ? 4 : 2;
    const int64_t count = (request & kByteCountMask) / (sampleBytes * channel.chans);
    if (count == 0) {
        SetError(AUDIO_OK);
        return 0;
    }
    const size_t samples = static_cast<size_t>(count) * channel.chans;
    int64_t got = 0;
    if (asFloat) {
        got = TakeFrames(channel, static_cast<float*>(buffer), count);
    } else {
        thread_local std::vector<float> frames;
        frames.resize(samples);
        got = TakeFrames(channel, frames.data(), count);
        ToInt16(frames.data(), static_cast<size_t>(got) * channel.chans, buffer);
    }
    SetError(got == 0 ? AUDIO_ERROR_ENDED : AUDIO_OK);
    return got * channel.chans * sampleBytes;
}

}  // namespace

int64_t ChannelGetData(uint32_t handle, void* buffer, uint32_t length) noexcept {
    return detail::Api<int64_t>(-1, [&]() -> int64_t {
        const auto channel = Engine::Instance().Find(handle);
        if (!channel) return -1;
        if (!buffer) {
            SetError(AUDIO_ERROR_ILLPARAM);
            return -1;
        }
        // A playing channel's history is read under its own short lock only.
        std::unique_lock<std::recursive_mutex> lock;
        if (channel->DecodeOnly()) lock = std::unique_lock(channel->mutex);
        if (length & kFftFlag) return Spectra(*channel, buffer, length);
        return Samples(*channel, buffer, length);
    });
}

}  // namespace audio
