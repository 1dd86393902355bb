// SPDX-License-Identifier: LGPL-2.1-or-later
// The view's geometry in one place: how scene units, scroll-bar units, pixel columns and byte
// positions of the active stream relate. The scene, the pointer and the scroll bar all work from
// these, so a change here moves all three together.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace quavex {

// The camera shows scene x 0 to 600 across the panel's width, and the scroll bar counts in the
// same units: its page is one view wide, and its range grows by one view per unit of zoom.
inline constexpr int32_t kViewColumns = 600;

// The centre of the view at scroll position 0: the camera's x, and a stream's Gfx_Pos when the
// scroll bar stands at its start. The scene is shifted left by Gfx_Pos - kViewOrigin.
inline constexpr int32_t kViewOrigin = 300;

// The waveform's builders put two primitives on each x unit, so the whole waveform spans
// VertexCount_Sample / 2 units; scaled by this over that count it spans 599.98 units at Zoom 1.0,
// the width of the view.
inline constexpr double kWaveformWorldWidth = 1199.9581138269;

// Beyond this zoom the scroll bar's range (kViewColumns units per unit of zoom) would leave 32 bits.
inline constexpr double kMaxZoom = 2147483647.0 / kViewColumns;

// The scroll bar's range at zoom Z, before it is truncated to an integer.
inline double ScrollRangeAt(double Z) { return Z * kViewColumns; }

// A stream's Gfx_Pos for a scroll bar position.
inline int32_t GfxPosAt(int32_t scrollPosition) { return scrollPosition + kViewOrigin; }

// How far the scene moves along x for a stream's Gfx_Pos (left as the scroll bar moves right).
inline float SceneShiftAt(int32_t gfxPos) { return static_cast<float>(kViewOrigin - gfxPos); }

// The world transform's x scale: the waveform of `divisor` primitives fills the view at zoom Z.
inline float WaveformScaleX(double divisor, double Z) {
    return static_cast<float>((1.0 / divisor) * Z * kWaveformWorldWidth);
}

// Byte position (unclamped, fractional) under column X of a panel W pixels wide, for a stream of
// L bytes at zoom Z with the scroll bar at P of maximum M and page S: the view begins at byte
// L * P / M and spans about L / Z bytes over the panel's width.
inline double ColumnToBytes(double L, double P, double M, double S, double W, double Z, double X) {
    if (M == 0 || S == 0 || W == 0 || Z == 0) throw std::domain_error("floating-point division by zero");
    const double start = L * (P / M);
    const double span = L * (M / S);
    return start + span * (X / W) / (Z * Z);
}

}  // namespace quavex
