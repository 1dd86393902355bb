// SPDX-License-Identifier: LGPL-2.1-or-later
// The waveform's geometry at the detail the view can show.
//
// A long stream has far more bars (or lines) than the panel has pixel columns: an hour holds
// 150,000 bars, some 220 of them in each column at the whole view, and drawing them all costs the
// software renderer about 100 ms a frame. Without multisampling the renderer colours a pixel from
// the one primitive that covers the pixel's centre, so most of those bars never reach a pixel.
// The waveform is therefore kept as its full list of bars or lines (the shape), and each view
// draws only the ones that reach the screen:
//  - bars narrower than a pixel, flat view: each pixel column drawn as one piece as wide as the
//    column, in the colours of the bar under its centre (a bar's colours depend on y only). The
//    piece's edges lie half a pixel from any centre, so however finely or coarsely the renderer
//    rounds, every column is covered. Where an edge between bars passes within the renderer's
//    rounding of the centre, the column is split at that edge, drawn with the edge's own x, so
//    that the renderer puts the centre on the side it puts it on for the full geometry;
//  - lines: lines are one pixel wide, so every line of a column reaches it, and each
//    blends into what lies under it (source + destination x source, rounded to a level): a
//    level's difference can run through any number of later lines, so every line in sight is
//    drawn, also while the scene is turned;
//  - bars narrower than a pixel while the scene is turned (the start-up turn): a column of pixels
//    crosses many bars at different depths, so no choice of bars per column stands in for them.
//    The bars are drawn as one plane instead (render::Device::DrawBarPlane): their heights in a
//    texture, and each pixel in the colours of the bar that the point of the plane under its
//    centre lies on, one texture read a pixel however long the stream. Where no bar's edge passes
//    near a pixel's centre this is the full geometry's picture; near edges the full geometry's
//    own picture is decided by the renderer's rounding (with cracks where neighbouring bars'
//    edges do not meet), this one by the exact point;
// Where primitives are wider than a column, all of them in sight are drawn as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Matrix.h"
#include "render/Render.h"

namespace quavex::scene {

// The whole waveform as its builders lay it out, before any choice of detail.
struct WaveformShape {
    bool lines = false;  // vertical lines (two per x unit), else bars one x unit wide
    // Bars: bar i spans x i ... i + 1, from y top[i] down to -bottom[i].
    // Lines: line c stands at x c / 2 from y top[c] down to -top[c]; bottom is empty.
    std::vector<float> top, bottom;
    uint32_t up = 0, down = 0;  // vertex colours at the top and the bottom

    size_t Count() const { return top.size(); }
    // Lines or triangles of the full geometry.
    int32_t Primitives() const { return static_cast<int32_t>(lines ? Count() : 2 * Count()); }
};

// The waveform's x at a screen column (pixels from the surface's left edge) on the line y 0, z 0,
// under a world-view-projection matrix. Rotations about the x axis (the start-up turn) leave that
// line where it is, so the mapping holds in every frame.
class ColumnMapping {
public:
    ColumnMapping(const D3DMATRIX& worldViewProjection, int width);
    double X(double column) const;
    bool Valid() const { return valid_; }

private:
    double xx_ = 0, xw_ = 0, cx_ = 0, cw_ = 0;  // clip x and w as ax + b
    double width_ = 0;
    bool valid_ = false;
};

// Whether the view shows bars narrower than a pixel column while the scene is turned (flat:
// not turned). Each pixel then shows the bar under the point of the plane below its centre, and
// a column of pixels crosses many bars at different depths: such frames draw the bars as one
// plane that finds that bar for each pixel (render::Device::DrawBarPlane) rather than as
// vertices.
bool TurnedNarrowBars(const WaveformShape& shape, const D3DMATRIX& worldViewProjection, int width, bool flat);

// What is drawn of the shape: the vertices of the chosen bars or lines, in the order of the full
// geometry. full: every bar or line (the geometry the choice stands in for). flat: the scene is
// not turned.
std::vector<render::Vertex> DetailVertices(const WaveformShape& shape, const D3DMATRIX& worldViewProjection,
                                           int width, int height, bool flat, bool full);

}  // namespace quavex::scene
