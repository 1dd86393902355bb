#include "Spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <numbers>

namespace audio::detail {

struct Spectrum::Impl {
    kiss_fftr_cfg cfg = nullptr;
    std::vector<kiss_fft_cpx> bins;
    ~Impl() { kiss_fftr_free(cfg); }
};

Spectrum::Spectrum(uint32_t size) : size_(size), impl_(std::make_unique<Impl>()), window_(size), input_(size), input2_(size), magnitudes_(size / 2) {
    impl_->cfg = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    impl_->bins.resize(size / 2 + 1);
    // The magnitude scale 8 / N is folded into the window.
    const float scale = 8.0f / static_cast<float>(size);
    for (uint32_t n = 0; n < size; ++n)
        window_[n] = scale * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / size));
}

Spectrum::~Spectrum() = default;

void Spectrum::Transform(const float* input, float* out, uint32_t stride) {
    kiss_fftr(impl_->cfg, input, impl_->bins.data());
    const kiss_fft_cpx* bins = impl_->bins.data();
    const size_t half = size_ / 2;
    // Contiguous magnitudes first, so that the square roots run as vector instructions (each is
    // exactly rounded, so the values are the same as one by one); then spread to the stride.
    float* mags = stride == 1 ? out : magnitudes_.data();
    for (size_t k = 0; k < half; ++k) mags[k] = std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i);
    if (stride != 1)
        for (size_t k = 0; k < half; ++k) out[k * stride] = mags[k];
}

void Spectrum::Compute(const float* frames, uint32_t chans, bool individual, float* out) {
    if (chans == 0) return;
    const size_t size = size_;
    float* left = input_.data();
    float* right = input2_.data();
    const float* window = window_.data();
    if (individual && chans == 2) {
        // Both channels of a stereo block in one pass over the frames.
        for (size_t n = 0; n < size; ++n) {
            left[n] = frames[2 * n] * window[n];
            right[n] = frames[2 * n + 1] * window[n];
        }
        Transform(left, out, 2);
        Transform(right, out + 1, 2);
        return;
    }
    if (individual) {
        for (uint32_t c = 0; c < chans; ++c) {
            for (size_t n = 0; n < size; ++n) left[n] = frames[n * chans + c] * window[n];
            Transform(left, out + c, chans);
        }
        return;
    }
    const float mix = 1.0f / static_cast<float>(chans);
    for (size_t n = 0; n < size; ++n) {
        float sum = 0;
        for (uint32_t c = 0; c < chans; ++c) sum += frames[n * chans + c];
        left[n] = sum * mix * window[n];
    }
    Transform(left, out, 1);
}

}  // namespace audio::detail
