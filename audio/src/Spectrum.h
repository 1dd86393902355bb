// SPDX-License-Identifier: LGPL-2.1-or-later
// Magnitude spectra of blocks of interleaved float frames (Hann window, scale 8 / N).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace audio::detail {

class Spectrum {
public:
    explicit Spectrum(uint32_t size);  // a power of two
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    uint32_t Size() const { return size_; }
    // frames holds Size() interleaved frames of chans channels. Writes Size()/2 magnitudes, or
    // Size()/2 x chans interleaved bin by bin when individual is set.
    void Compute(const float* frames, uint32_t chans, bool individual, float* out);

private:
    // Writes the magnitudes of the windowed samples in input to out[k * stride].
    void Transform(const float* input, float* out, uint32_t stride);

    uint32_t size_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<float> window_;
    std::vector<float> input_, input2_;  // windowed samples of one channel (two for stereo)
    std::vector<float> magnitudes_;
};

}  // namespace audio::detail
