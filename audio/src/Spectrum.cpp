// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace audio::detail {

namespace {
// FFTW's planner is not thread-safe; plans are made (and destroyed) one at a time. Executing a
// plan on arrays of the same alignment is safe from any thread.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

template <typename T>
struct FftwFree {
    void operator()(T* p) const { fftwf_free(p); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T, FftwFree<T>>;
}  // namespace

// One real-to-complex plan for the size, made once with FFTW's estimate (no measuring runs, so
// that a short process does not pay for planning) and reused for every block; the plan runs on
// the vector codelets FFTW picks for the processor.
struct Spectrum::Impl {
    FftwBuffer<float> input;
    FftwBuffer<fftwf_complex> bins;
    fftwf_plan plan = nullptr;
    ~Impl() {
        if (!plan) return;
        std::lock_guard lock(PlannerMutex());
        fftwf_destroy_plan(plan);
    }
};

Spectrum::Spectrum(uint32_t size) : size_(size), impl_(std::make_unique<Impl>()), window_(size), input_(size), input2_(size), magnitudes_(size / 2) {
    impl_->input.reset(fftwf_alloc_real(size));
    impl_->bins.reset(fftwf_alloc_complex(size / 2 + 1));
    {
        std::lock_guard lock(PlannerMutex());
        impl_->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), impl_->input.get(), impl_->bins.get(),
                                            FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    // The magnitude scale 8 / N is folded into the window.
    const float scale = 8.0f / static_cast<float>(size);
    for (uint32_t n = 0; n < size; ++n)
        window_[n] = scale * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / size));
}

Spectrum::~Spectrum() = default;

void Spectrum::Transform(const float* input, float* out, uint32_t stride) {
    // The plan was made for its own aligned arrays; the input is copied there (one block, in cache).
    float* in = impl_->input.get();
    std::copy_n(input, size_, in);
    fftwf_execute(impl_->plan);
    const fftwf_complex* bins = impl_->bins.get();
    const size_t half = size_ / 2;
    // Contiguous magnitudes first, so that the square roots run as vector instructions (each is
    // exactly rounded, so the values are the same as one by one); then spread to the stride.
    float* mags = stride == 1 ? out : magnitudes_.data();
    for (size_t k = 0; k < half; ++k) mags[k] = std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]);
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
