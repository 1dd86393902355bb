// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform geometry the scene keeps per slot: the full shape InitD3D builds, and the view the
// drawn detail in VertexBuffer_Sample was made for.
#pragma once

#include <memory>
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
        // Bars while the scene is turned: drawn as one plane from their heights in a texture
        // (made at the first such frame) instead of from VertexBuffer_Sample.
        std::shared_ptr<render::BarTexture> plane;
        bool drawsPlane = false;  // the last frame's waveform is the plane
        float planeTop = 0, planeBottom = 0;  // the highest top and the deepest bottom of the bars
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
