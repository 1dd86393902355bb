// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio::detail {

Spectrum::Spectrum(uint32_t size) : fft_(size), window_(size), magnitudes_(size / 2) {
    // The magnitude scale 8 / N is folded into the window.
    const float scale = 8.0f / static_cast<float>(size);
    for (uint32_t n = 0; n < size; ++n)
        window_[n] = scale * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / size));
}

const float* Spectrum::TransformChannel(const float* frames, uint32_t chans, uint32_t c) {
    const size_t size = fft_.Size();
    float* in = fft_.Input();
    const float* window = window_.data();
    if (chans == 1) {
        for (size_t n = 0; n < size; ++n) in[n] = frames[n] * window[n];
    } else if (chans == 2) {
        for (size_t n = 0; n < size; ++n) in[n] = frames[2 * n + c] * window[n];
    } else {
        for (size_t n = 0; n < size; ++n) in[n] = frames[n * chans + c] * window[n];
    }
    return fft_.Execute();
}

void Spectrum::Magnitudes(const float* bins, float* out, uint32_t stride) {
    const size_t half = fft_.Size() / 2;
    // Contiguous magnitudes first, so that the square roots run as vector instructions (each is
    // exactly rounded, so the values are the same as one by one); then spread to the stride.
    float* mags = stride == 1 ? out : magnitudes_.data();
    for (size_t k = 0; k < half; ++k)
        mags[k] = std::sqrt(bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1]);
    if (stride != 1)
        for (size_t k = 0; k < half; ++k) out[k * stride] = mags[k];
}

float Spectrum::MagnitudeSum(const float* bins, uint32_t count, uint32_t step) {
    float* mags = magnitudes_.data();
    const size_t stride = 2 * size_t{step};
    for (size_t k = 0; k < count; ++k) {
        const float re = bins[stride * k], im = bins[stride * k + 1];
        mags[k] = std::sqrt(re * re + im * im);
    }
    // Added one by one in bin order: the same float sum as over Compute's answer.
    float sum = 0;
    for (size_t k = 0; k < count; ++k) sum += mags[k];
    return sum;
}

void Spectrum::Compute(const float* frames, uint32_t chans, bool individual, float* out) {
    if (chans == 0) return;
    const size_t size = fft_.Size();
    if (individual) {
        for (uint32_t c = 0; c < chans; ++c) Magnitudes(TransformChannel(frames, chans, c), out + c, chans);
        return;
    }
    float* in = fft_.Input();
    const float* window = window_.data();
    const float mix = 1.0f / static_cast<float>(chans);
    for (size_t n = 0; n < size; ++n) {
        float sum = 0;
        for (uint32_t c = 0; c < chans; ++c) sum += frames[n * chans + c];
        in[n] = sum * mix * window[n];
    }
    Magnitudes(fft_.Execute(), out, 1);
}

void Spectrum::CacheSums(const float* frames, uint32_t chans, float& first, float& second) {
    const uint32_t quarter = fft_.Size() / 4;
    if (chans == 2) {
        first = MagnitudeSum(TransformChannel(frames, 2, 0), quarter + 1, 1);
        second = MagnitudeSum(TransformChannel(frames, 2, 1), quarter, 1);
    } else {
        // X[2k] = sum over n < N/2 of (x[n] + x[n + N/2]) e^(-2 pi i k n / (N/2)).
        if (!halfFft_) halfFft_ = std::make_unique<RealFft>(fft_.Size() / 2);
        const size_t half = halfFft_->Size();
        float* in = halfFft_->Input();
        const float* window = window_.data();
        for (size_t n = 0; n < half; ++n) in[n] = frames[n] * window[n] + frames[n + half] * window[n + half];
        first = second = MagnitudeSum(halfFft_->Execute(), quarter, 1);
    }
}

}  // namespace audio::detail
