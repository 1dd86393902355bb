// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform geometry the scene keeps per slot: the full shape InitD3D builds, and the view the
// drawn detail in VertexBuffer_Sample was made for.
#pragma once

#include <vector>

#include "Quavex.h"
#include "scene/WaveformDetail.h"

namespace quavex {

struct TQuavex::SampleGeometry {
    struct Slot {
        scene::WaveformShape shape;
        TSampleDisplayType builtAs = sdRectangles;  // the display type the shape was built as
        std::vector<unsigned char> view;            // the view of the drawn detail; empty: none yet
        int32_t drawn = 0;                          // primitives in VertexBuffer_Sample
    };
    std::vector<Slot> items;  // indexed by slot number

    Slot& At(int64_t Index)
    {
        const auto i = static_cast<size_t>(Index);
        if (items.size() <= i)
            items.resize(i + 1);
        return items[i];
    }
};

}  // namespace quavex
