// SPDX-License-Identifier: LGPL-2.1-or-later
// Magnitude spectra of blocks of interleaved float frames (Hann window, scale 8 / N).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "RealFft.h"

namespace audio::detail {

class Spectrum {
public:
    explicit Spectrum(uint32_t size);  // a power of two

    uint32_t Size() const { return fft_.Size(); }
    // frames holds Size() interleaved frames of chans channels. Writes Size()/2 magnitudes, or
    // Size()/2 x chans interleaved bin by bin when individual is set.
    void Compute(const float* frames, uint32_t chans, bool individual, float* out);

    // The sums of magnitudes the waveform cache takes of a block of one or two channels, the
    // magnitudes of Compute's answer (individual) added in bin order: stereo, first = bins 0 to
    // Size()/4 of the first channel, second = bins 0 to Size()/4 - 1 of the second; mono, both =
    // the even bins 0 to Size()/2 - 2. Only the magnitudes summed are computed; the even bins of
    // a mono block come from a transform of half the size of the block folded onto itself
    // (x[n] + x[n + N/2]), which gives exactly those bins (within float rounding).
    void CacheSums(const float* frames, uint32_t chans, float& first, float& second);

private:
    // Windows channel c of frames (chans interleaved) into the transform's input and runs it.
    const float* TransformChannel(const float* frames, uint32_t chans, uint32_t c);
    // Writes the magnitudes of bins 0 to Size()/2 - 1 to out[k * stride].
    void Magnitudes(const float* bins, float* out, uint32_t stride);
    // The sum of the magnitudes of count bins from bin 0 on, step bins apart, added in bin order.
    float MagnitudeSum(const float* bins, uint32_t count, uint32_t step);

    RealFft fft_;
    std::unique_ptr<RealFft> halfFft_;  // made when first needed
    std::vector<float> window_;
    std::vector<float> magnitudes_;
};

}  // namespace audio::detail
