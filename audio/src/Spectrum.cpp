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

Spectrum::Spectrum(uint32_t size) : size_(size), impl_(std::make_unique<Impl>()), window_(size), input_(size) {
    impl_->cfg = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    impl_->bins.resize(size / 2 + 1);
    // The magnitude scale 8 / N is folded into the window.
    const float scale = 8.0f / static_cast<float>(size);
    for (uint32_t n = 0; n < size; ++n)
        window_[n] = scale * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / size));
}

Spectrum::~Spectrum() = default;

void Spectrum::Transform(float* out, uint32_t stride) {
    kiss_fftr(impl_->cfg, input_.data(), impl_->bins.data());
    const kiss_fft_cpx* bins = impl_->bins.data();
    for (uint32_t k = 0; k < size_ / 2; ++k) out[k * stride] = std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i);
}

void Spectrum::Compute(const float* frames, uint32_t chans, bool individual, float* out) {
    if (chans == 0) return;
    if (individual) {
        for (uint32_t c = 0; c < chans; ++c) {
            for (uint32_t n = 0; n < size_; ++n) input_[n] = frames[n * chans + c] * window_[n];
            Transform(out + c, chans);
        }
        return;
    }
    const float mix = 1.0f / static_cast<float>(chans);
    for (uint32_t n = 0; n < size_; ++n) {
        float sum = 0;
        for (uint32_t c = 0; c < chans; ++c) sum += frames[n * chans + c];
        input_[n] = sum * mix * window_[n];
    }
    Transform(out, 1);
}

}  // namespace audio::detail
