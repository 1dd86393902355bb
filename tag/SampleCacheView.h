// SPDX-License-Identifier: LGPL-2.1-or-later
// A read-only view of a waveform cache: its points, each a first and a second value (the first
// and the second channel). The view does not own the bytes; they must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tagwell {

class TSampleCacheView {
public:
    explicit TSampleCacheView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    explicit TSampleCacheView(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // Whole points; a trailing single byte belongs to none.
    size_t Points() const { return bytes_.size() / 2; }
    uint8_t First(size_t point) const { return bytes_[2 * point]; }
    uint8_t Second(size_t point) const { return bytes_[2 * point + 1]; }

    // The values in their stored order (first, second, first, ...), for drawings that step
    // through them at a scale of their own.
    size_t Values() const { return bytes_.size(); }
    uint8_t Value(size_t index) const { return bytes_[index]; }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace tagwell
