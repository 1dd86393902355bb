// SPDX-License-Identifier: LGPL-2.1-or-later
// A real-to-complex discrete Fourier transform of one size, planned once and run for every block:
// FFTW's (the default) or KissFFT's, as the engine was built (CMake option QUAVEX_FFT). Both give
// the unnormalised transform X[k] = sum x[n] e^(-2 pi i k n / N); they differ only in float rounding.
#pragma once

#include <cstdint>
#include <memory>

namespace audio::detail {

class RealFft {
public:
    explicit RealFft(uint32_t size);  // an even size; powers of two are the fast ones
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    uint32_t Size() const { return size_; }
    // The Size() samples to transform; Execute may overwrite them.
    float* Input();
    // Transforms Input() into bins 0 to Size()/2: real and imaginary parts interleaved (2 floats a
    // bin), valid until the next call. One object serves one thread at a time.
    const float* Execute();

    // "fftw" or "kissfft": the backend this engine was built with.
    static const char* Backend();

private:
    uint32_t size_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace audio::detail
