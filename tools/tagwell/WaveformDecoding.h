// SPDX-License-Identifier: LGPL-2.1-or-later
// The decoding half of `tagwell waveform`. It lives in a module of its own, loaded only when a
// command decodes audio, so that the tag commands start without the audio backend and the
// libraries it brings (PortAudio, JACK, ALSA, the decoders).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tagwell::cli {

struct DecodedWaveform {
    std::vector<uint8_t> cache;
    bool hadDecoder = false;
    bool cancelled = false;
};

// The size of the cache a computation would give, told without decoding.
struct WaveformPlan {
    bool hadDecoder = false;
    size_t bytes = 0;
};

// What the module hands over through its one entry point (C linkage, so that it is found by this
// name). The engine is started once for all files (on the no-sound device); computations and
// plans of several files may then run on several threads at once.
struct DecodingFunctions {
    bool (*start)(int& engineError);
    void (*stop)();
    void (*compute)(const std::u16string& file, const std::function<void(int percent)>& progress,
                    const std::atomic<bool>* cancel, DecodedWaveform& result);
    void (*plan)(const std::u16string& file, WaveformPlan& plan);
};
using DecodingEntryPoint = const DecodingFunctions*();
inline constexpr const char* kDecodingSymbol = "tagwell_decoding_functions";
inline constexpr const char* kDecodingModuleName = "tagwell-decoding.so";

// The decoding module, loaded (beside the tagwell executable, else by the loader's search) and its
// engine started while the object lives.
class TWaveformDecoder {
public:
    TWaveformDecoder();
    ~TWaveformDecoder();
    TWaveformDecoder(const TWaveformDecoder&) = delete;
    TWaveformDecoder& operator=(const TWaveformDecoder&) = delete;

    // False, with Error() telling why, when the module cannot be loaded or the engine not started.
    bool Ready() const { return started_; }
    const std::string& Error() const { return error_; }

    DecodedWaveform Compute(const std::u16string& file, const std::function<void(int percent)>& progress,
                            const std::atomic<bool>* cancel) const;
    WaveformPlan Plan(const std::u16string& file) const;

private:
    const DecodingFunctions* module_ = nullptr;
    bool started_ = false;
    std::string error_;
};

}  // namespace tagwell::cli
