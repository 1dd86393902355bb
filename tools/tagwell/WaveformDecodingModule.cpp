// The decoding module of tagwell: the only part of the tool that links the audio backend.
#include "AudioBackend.h"
#include "WaveformDecoding.h"

extern "C" __attribute__((visibility("default"))) void tagwell_compute_waveform(
    const std::u16string& file, const std::function<void(int percent)>& progress,
    tagwell::cli::DecodedWaveform& result) {
    result = {};
    if (!audio::Init(audio::AUDIO_DEVICE_NOSOUND)) {
        result.engineError = audio::ErrorGetCode();
        return;
    }
    result.engineStarted = true;
    audio::SampleCacheResult computed = audio::ComputeSampleCache(file, 0, progress, nullptr);
    audio::Free();
    result.cache = std::move(computed.cache);
    result.hadDecoder = computed.hadDecoder;
}
