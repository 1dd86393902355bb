// SPDX-License-Identifier: LGPL-2.1-or-later
// The transform on KissFFT's real transform (BSD-3-Clause): what an engine that stays
// LGPL-2.1-or-later as a whole is built with.
#include <kiss_fftr.h>

#include <new>
#include <vector>

#include "RealFft.h"

namespace audio::detail {

namespace {
struct KissFree {
    void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};
}  // namespace

// The configuration holds the twiddle factors and the transform's scratch, so one object serves
// one thread at a time (the engine keeps one per thread and size).
struct RealFft::Impl {
    std::unique_ptr<kiss_fftr_state, KissFree> cfg;
    std::vector<float> input;
    std::vector<kiss_fft_cpx> bins;
};

static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float), "bins are read as interleaved floats");

RealFft::RealFft(uint32_t size) : size_(size), impl_(std::make_unique<Impl>()) {
    impl_->cfg.reset(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr));
    if (!impl_->cfg) throw std::bad_alloc();
    impl_->input.assign(size, 0.0f);
    impl_->bins.assign(size / 2 + 1, kiss_fft_cpx{});
}

RealFft::~RealFft() = default;

float* RealFft::Input() { return impl_->input.data(); }

const float* RealFft::Execute() {
    kiss_fftr(impl_->cfg.get(), impl_->input.data(), impl_->bins.data());
    return &impl_->bins.data()->r;
}

const char* RealFft::Backend() { return "kissfft"; }

}  // namespace audio::detail
