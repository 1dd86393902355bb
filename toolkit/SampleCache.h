// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform cache as the modules pass it around: one pair of bytes (first channel, second
// channel) per block of sample frames. The audio backend computes it, the tag library stores it
// in its own frame, the display draws it; all of them use this one type.
#pragma once

#include <cstdint>
#include <vector>

namespace quavex::toolkit {

using TID3v2SampleCache = std::vector<uint8_t>;

}  // namespace quavex::toolkit
