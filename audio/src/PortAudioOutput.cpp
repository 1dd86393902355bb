// SPDX-License-Identifier: LGPL-2.1-or-later
// Sound output through PortAudio: one stereo float stream at the device's rate; every playing
// channel is resampled (linear interpolation) from its own rate and mixed in.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Engine.h"

namespace audio::detail {
namespace {

// PortAudio, ALSA and JACK are loaded when a sound device is first asked for, not when the
// library is: a process that only decodes (or plays on the no-sound device) never pays for
// loading and relocating them. They stay loaded for the rest of the process.
struct SoundLibraries {
    bool ok = false;
    decltype(&Pa_Initialize) initialize = nullptr;
    decltype(&Pa_Terminate) terminate = nullptr;
    decltype(&Pa_GetDefaultOutputDevice) defaultOutputDevice = nullptr;
    decltype(&Pa_GetDeviceCount) deviceCount = nullptr;
    decltype(&Pa_GetDeviceInfo) deviceInfo = nullptr;
    decltype(&Pa_OpenStream) openStream = nullptr;
    decltype(&Pa_StartStream) startStream = nullptr;
    decltype(&Pa_StopStream) stopStream = nullptr;
    decltype(&Pa_CloseStream) closeStream = nullptr;
};

template <typename F>
bool Bind(void* library, const char* name, F& function) {
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

// ALSA and JACK report every probe that fails on stderr; without sound hardware that is dozens of
// lines. Their handlers go nowhere (set before PortAudio starts probing).
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

void SilenceSoundSystems() {
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        decltype(&snd_lib_error_set_handler) setHandler = nullptr;
        if (Bind(alsa, "snd_lib_error_set_handler", setHandler)) setHandler(QuietAlsa);
    }
    if (void* jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_GLOBAL)) {
        decltype(&jack_set_error_function) setError = nullptr;
        decltype(&jack_set_info_function) setInfo = nullptr;
        if (Bind(jack, "jack_set_error_function", setError)) setError(QuietJack);
        if (Bind(jack, "jack_set_info_function", setInfo)) setInfo(QuietJack);
    }
}

const SoundLibraries& Sound() {
    static const SoundLibraries libraries = [] {
        SoundLibraries l;
        SilenceSoundSystems();
        void* pa = dlopen("libportaudio.so.2", RTLD_NOW | RTLD_GLOBAL);
        l.ok = Bind(pa, "Pa_Initialize", l.initialize) && Bind(pa, "Pa_Terminate", l.terminate) &&
               Bind(pa, "Pa_GetDefaultOutputDevice", l.defaultOutputDevice) && Bind(pa, "Pa_GetDeviceCount", l.deviceCount) &&
               Bind(pa, "Pa_GetDeviceInfo", l.deviceInfo) && Bind(pa, "Pa_OpenStream", l.openStream) &&
               Bind(pa, "Pa_StartStream", l.startStream) && Bind(pa, "Pa_StopStream", l.stopStream) &&
               Bind(pa, "Pa_CloseStream", l.closeStream);
        return l;
    }();
    return libraries;
}

constexpr uint32_t kOutChannels = 2;

class PortAudioOutput final : public Output {
public:
    bool Open(int device) {
        const PaDeviceIndex index = device < 0 ? Sound().defaultOutputDevice() : static_cast<PaDeviceIndex>(device);
        if (index == paNoDevice || index < 0 || index >= Sound().deviceCount()) return false;
        const PaDeviceInfo* info = Sound().deviceInfo(index);
        if (!info || info->maxOutputChannels < static_cast<int>(kOutChannels)) return false;
        PaStreamParameters params{};
        params.device = index;
        params.channelCount = kOutChannels;
        params.sampleFormat = paFloat32;
        params.suggestedLatency = info->defaultLowOutputLatency;
        rate_ = info->defaultSampleRate > 0 ? info->defaultSampleRate : 44100.0;
        if (Sound().openStream(&stream_, nullptr, &params, rate_, paFramesPerBufferUnspecified, paNoFlag, &Callback, this) != paNoError) {
            stream_ = nullptr;
            return false;
        }
        return Sound().startStream(stream_) == paNoError;
    }

    ~PortAudioOutput() override {
        if (stream_) {
            Sound().stopStream(stream_);
            Sound().closeStream(stream_);
        }
    }

private:
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags status, void* self) {
        // The device ran out of samples before this callback: a missed one.
        if (status & paOutputUnderflow) ++Engine::Instance().missed;
        static_cast<PortAudioOutput*>(self)->Mix(static_cast<float*>(output), static_cast<int64_t>(frames));
        return paContinue;
    }

    // One callback: mixes every playing channel from its ring, in pieces of at most 256 output
    // frames so that each channel's scratch (sized when it was made) always suffices.
    void Mix(float* out, int64_t frames) {
        const auto start = std::chrono::steady_clock::now();
        std::fill_n(out, frames * kOutChannels, 0.0f);
        Engine& engine = Engine::Instance();
        bool starved = false;
        {
            std::lock_guard lock(engine.mixLock);
            const NoSoundHooks& hooks = *engine.hooks;
            const CaptureFn* capture = hooks.capture ? &hooks.capture : nullptr;
            for (Channel* channel : engine.mixed) {
                for (int64_t done = 0; done < frames && channel->state == AUDIO_ACTIVE_PLAYING; done += kPiece)
                    MixChannel(*channel, out + done * kOutChannels, std::min(kPiece, frames - done), capture, starved);
            }
        }
        const auto took = std::chrono::steady_clock::now() - start;
        engine.CountPass(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(), starved);
    }

    static constexpr int64_t kPiece = 256;

    // Source frames src[0] (the last frame of the previous call) .. src[m] are interpolated at
    // phase + i x step.
    void MixChannel(Channel& channel, float* out, int64_t frames, const CaptureFn* capture, bool& starved) {
        const uint32_t chans = channel.chans;
        const double step = channel.rate / rate_;
        if (channel.resetResampler.exchange(false) || !channel.resampleStarted) {
            std::fill(channel.resampleLast.begin(), channel.resampleLast.end(), 0.0f);
            channel.resamplePhase = 1.0;  // the first source frame is not interpolated from silence
            channel.resampleStarted = true;
        }
        const double end = channel.resamplePhase + static_cast<double>(frames) * step;
        const auto needed = std::min(static_cast<int64_t>(std::floor(end)), channel.ScratchFrames() - 1);
        float* source = channel.scratch.data();
        std::copy(channel.resampleLast.begin(), channel.resampleLast.end(), source);
        const int64_t got = channel.Pull(source + chans, needed, capture, starved);
        for (int64_t i = 0; i < frames; ++i) {
            const double p = channel.resamplePhase + static_cast<double>(i) * step;
            const auto j = static_cast<int64_t>(p);
            if (j + 1 > got) break;
            const auto t = static_cast<float>(p - static_cast<double>(j));
            const float* a = source + j * chans;
            const float* b = a + chans;
            float left = 0, right = 0;
            if (chans == 1) {
                left = right = a[0] + (b[0] - a[0]) * t;
            } else {
                for (uint32_t c = 0; c < chans; ++c) {
                    const float v = a[c] + (b[c] - a[c]) * t;
                    (c % 2 == 0 ? left : right) += v;
                }
                const float share = 2.0f / static_cast<float>(chans + chans % 2);
                left *= share;
                right *= share;
            }
            out[i * 2] += left;
            out[i * 2 + 1] += right;
        }
        if (got > 0) std::copy_n(source + got * chans, chans, channel.resampleLast.begin());
        channel.resamplePhase = end - static_cast<double>(needed);
    }

    PaStream* stream_ = nullptr;
    double rate_ = 44100;
};

class PortAudioSession {
public:
    PortAudioSession() {
        ok_ = Sound().ok && Sound().initialize() == paNoError;
    }
    ~PortAudioSession() {
        if (ok_) Sound().terminate();
    }
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// The output together with the PortAudio session it needs; the stream closes before the session.
class PortAudioDevice final : public Output {
public:
    PortAudioSession session;
    PortAudioOutput output;
};

}  // namespace

std::unique_ptr<Output> StartPortAudioOutput(int device) {
    auto result = std::make_unique<PortAudioDevice>();
    if (!result->session.ok() || !result->output.Open(device)) return nullptr;
    return result;
}

}  // namespace audio::detail
