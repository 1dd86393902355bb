// SPDX-License-Identifier: LGPL-2.1-or-later
// The transform on FFTW's single-precision real plan (GPL-2+: see the README's licence section).
#include <fftw3.h>

#include <mutex>

#include "RealFft.h"

namespace audio::detail {

namespace {
// FFTW's planner is not thread-safe; plans are made (and destroyed) one at a time. Executing a
// plan on its own arrays is safe from any thread.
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

// One plan for the size, made with FFTW's estimate (no measuring runs, so that a short process
// does not pay for planning) and reused for every block; the plan runs on the vector codelets
// FFTW picks for the processor.
struct RealFft::Impl {
    FftwBuffer<float> input;
    FftwBuffer<fftwf_complex> bins;
    fftwf_plan plan = nullptr;
    ~Impl() {
        if (!plan) return;
        std::lock_guard lock(PlannerMutex());
        fftwf_destroy_plan(plan);
    }
};

RealFft::RealFft(uint32_t size) : size_(size), impl_(std::make_unique<Impl>()) {
    impl_->input.reset(fftwf_alloc_real(size));
    impl_->bins.reset(fftwf_alloc_complex(size / 2 + 1));
    if (!impl_->input || !impl_->bins) throw std::bad_alloc();
    std::lock_guard lock(PlannerMutex());
    impl_->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), impl_->input.get(), impl_->bins.get(),
                                        FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    if (!impl_->plan) throw std::bad_alloc();
}

RealFft::~RealFft() = default;

float* RealFft::Input() { return impl_->input.get(); }

const float* RealFft::Execute() {
    fftwf_execute(impl_->plan);
    return &impl_->bins.get()[0][0];
}

const char* RealFft::Backend() { return "fftw"; }

}  // namespace audio::detail
