// The decoding half of `tagwell waveform`. It lives in a module of its own, loaded only when a
// command decodes audio, so that the tag commands start without the audio backend and the
// libraries it brings (PortAudio, JACK, ALSA, the decoders).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tagwell::cli {

struct DecodedWaveform {
    std::vector<uint8_t> cache;
    bool engineStarted = false;
    int engineError = 0;  // the audio backend's error code when it could not start
    bool hadDecoder = false;
};

// The module's one entry point (C linkage, so that it is found by this name).
using ComputeWaveformFunction = void(const std::u16string& file, const std::function<void(int percent)>& progress,
                                     DecodedWaveform& result);
inline constexpr const char* kComputeWaveformSymbol = "tagwell_compute_waveform";
inline constexpr const char* kDecodingModuleName = "tagwell-decoding.so";

// Loads the decoding module (beside the tagwell executable, else by the loader's search) and
// computes the file's waveform cache with the no-sound device. False, with error set, when the
// module cannot be loaded.
bool ComputeWaveform(const std::u16string& file, const std::function<void(int percent)>& progress,
                     DecodedWaveform& result, std::string& error);

}  // namespace tagwell::cli
