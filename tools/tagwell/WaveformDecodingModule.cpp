// SPDX-License-Identifier: LGPL-2.1-or-later
// The decoding module of tagwell: the only part of the tool that links the audio backend.
#include "AudioBackend.h"
#include "WaveformDecoding.h"

namespace {

using tagwell::cli::DecodedWaveform;
using tagwell::cli::WaveformPlan;

// The error code is fetched only when the start fails; on success engineError keeps the value the
// caller gave it.
bool Start(int& engineError) {
    if (audio::Init(audio::AUDIO_DEVICE_NOSOUND)) return true;
    engineError = audio::ErrorGetCode();
    return false;
}

void Stop() { audio::Free(); }

void Compute(const std::u16string& file, const std::function<void(int percent)>& progress,
             const std::atomic<bool>* cancel, DecodedWaveform& result) {
    // A result object used before is emptied first, so nothing of an earlier file shows through.
    result = {};
    audio::SampleCacheResult computed = audio::ComputeSampleCache(file, 0, progress, cancel);
    result.cache = std::move(computed.cache);
    result.hadDecoder = computed.hadDecoder;
    result.cancelled = computed.cancelled;
}

void Plan(const std::u16string& file, WaveformPlan& plan) {
    const audio::SampleCacheSize size = audio::PlanSampleCache(file);
    plan = {size.hadDecoder, size.bytes};
}

// Filled by position, in the member order of DecodingFunctions.
constexpr tagwell::cli::DecodingFunctions kFunctions{Start, Stop, Compute, Plan};

}  // namespace

// The name must stay equal to the string in kDecodingSymbol, which LoadModule passes to dlsym. C
// linkage keeps it unmangled, and default visibility exports it even from a build that hides
// symbols.
extern "C" __attribute__((visibility("default"))) const tagwell::cli::DecodingFunctions* tagwell_decoding_functions() {
    return &kFunctions;
}
