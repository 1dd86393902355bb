// SPDX-License-Identifier: LGPL-2.1-or-later
#include "scene/WaveformDetail.h"

#include <algorithm>
#include <cmath>

namespace quavex::scene {

namespace {

using render::Vertex;

// Lines kept per column while the scene is turned, when only the outline counts.

// How near (in pixels) to a column's centre a bar's edge must pass for the renderer's rounding to
// possibly put it on the other side: it snaps vertices to a grid of 1/256 pixel, and its single
// precision errs by a share of the vertex's distance (in pixels) from the world's origin. The
// least slack that kept the pictures the full geometry's was 1/512 pixel with that share, 1/256
// without it; this keeps a margin of four.
constexpr double kEdgeSlack = 1.0 / 128.0;
constexpr double kRelativeSlack = 1e-6;

void AddBar(std::vector<Vertex>& v, const WaveformShape& s, size_t bar, float x0, float x1)
{
    const float L = s.top[bar], R = s.bottom[bar];
    v.push_back({x0, L, 0.0f, s.up});
    v.push_back({x0, -R, 0.0f, s.down});
    v.push_back({x1, -R, 0.0f, s.down});
    v.push_back({x0, L, 0.0f, s.up});
    v.push_back({x1, L, 0.0f, s.up});
    v.push_back({x1, -R, 0.0f, s.down});
}

void AddLine(std::vector<Vertex>& v, const WaveformShape& s, size_t line)
{
    const auto x = static_cast<float>(line / 2);
    v.push_back({x, s.top[line], 0.0f, s.up});
    v.push_back({x, -s.top[line], 0.0f, s.down});
}

std::vector<Vertex> Emit(const WaveformShape& s, std::vector<size_t> chosen)
{
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    std::vector<Vertex> v;
    v.reserve(chosen.size() * (s.lines ? 2 : 6));
    for (const size_t i : chosen) {
        if (s.lines)
            AddLine(v, s, i);
        else
            AddBar(v, s, i, static_cast<float>(i), static_cast<float>(i + 1));
    }
    return v;
}

// Index range [first, last] of the shape's elements at x from a to b (a <= b), with one x unit
// to spare on each side; empty (first > last) when none.
struct Range {
    int64_t first = 0, last = -1;
};
Range ElementsBetween(const WaveformShape& s, double a, double b)
{
    const auto n = static_cast<int64_t>(s.Count());
    const double perUnit = s.lines ? 2.0 : 1.0;
    const double lo = std::max(std::floor(a) - 1.0, 0.0) * perUnit;
    const double hi = std::min((std::ceil(b) + 1.0) * perUnit, static_cast<double>(n)) - 1.0;
    if (!(lo <= hi))
        return {};
    return {static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
}

std::vector<size_t> AllElements(const WaveformShape& s)
{
    std::vector<size_t> all(s.Count());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

// Bars at least a pixel wide are drawn as they are: the renderer then sees their own edges, and a
// column meets two of them at most.
constexpr double kWideBars = 1.0;

// The x units on either side of a point within which an edge between bars may be put on the other
// side of it by the renderer's rounding; barsPerPixel: bars (x units) per pixel there.
double EdgeSlack(double x, double barsPerPixel)
{
    return (kEdgeSlack + kRelativeSlack * std::fabs(x) / barsPerPixel) * barsPerPixel;
}

// The waveform's x between screen columns j and j + 1 on the line y 0, cut to the waveform's
// 0 ... n: lo >= hi where the column lies beside it.
struct Span {
    double lo = 0, hi = 0;
};
Span ColumnSpan(const ColumnMapping& m, int j, double n)
{
    const double a = m.X(j), b = m.X(j + 1);
    return {std::max(std::min(a, b), 0.0), std::min(std::max(a, b), n)};
}

// Bars in a flat view, narrower than a pixel: each column is one piece, in the colours of the
// bar under its centre and as wide as the column. Its edges lie half a pixel from every centre,
// so no rounding can leave a column uncovered, and a bar's colours depend on y only, so the
// column shows what that bar gives it in the full geometry. Where an edge between bars passes
// within the renderer's rounding of the centre, the column is split at that edge (drawn with the
// edge's own x) and each side drawn in its bar's colours: the renderer then puts the centre on
// the very side it puts it on in the full geometry.
std::vector<Vertex> FlatColumns(const WaveformShape& s, const ColumnMapping& m, int width, double barsPerPixel)
{
    const auto n = static_cast<double>(s.Count());
    std::vector<Vertex> v;
    v.reserve(static_cast<size_t>(width) * 6 + 36);
    for (int j = 0; j < width; ++j) {
        const auto [lo, hi] = ColumnSpan(m, j, n);
        if (!(lo < hi))
            continue;
        const double centre = m.X(j + 0.5);
        const double slack = EdgeSlack(centre, barsPerPixel);
        // Where bars are so narrow that more edges come that near, the two on each side of the
        // centre: the column is covered whichever side of them the centre falls on.
        double bounds[6];
        size_t count = 0;
        bounds[count++] = lo;
        const double first = std::max(std::ceil(centre - slack), std::floor(centre) - 1.0);
        const double last = std::min(std::floor(centre + slack), std::floor(centre) + 2.0);
        for (double e = first; e <= last; e += 1.0)
            if (e > lo && e < hi)
                bounds[count++] = e;
        bounds[count++] = hi;
        for (size_t i = 0; i + 1 < count; ++i) {
            // A piece ending at an edge between bars is of the bar before it; one starting at such
            // an edge, of the bar after it; the column unsplit, of the bar under its centre.
            const double at = i + 2 < count ? bounds[i + 1] - 0.5 : i > 0 ? bounds[i] + 0.5 : centre;
            const auto bar = static_cast<size_t>(std::clamp(std::floor(at), 0.0, n - 1.0));
            AddBar(v, s, bar, static_cast<float>(bounds[i]), static_cast<float>(bounds[i + 1]));
        }
    }
    return v;
}

// Lines: every line whose x lies between the columns from and to, with a pixel to spare on each
// side (a line one pixel wide colours the column it stands in, and one beside it at most where the
// renderer rounds). A pixel's colour is the chain of every line over it, each giving
// source + destination x source rounded to a level: where the source is below one half the chain
// never forgets what lay under it (a level's difference may run through any number of lines),
// so no line over a pixel can be left out without changing it somewhere. A turned scene shows the
// lines in the same order over its pixels, so it keeps every line in its reach as well.
std::vector<Vertex> LinesInSight(const WaveformShape& s, const ColumnMapping& m, int from, int to)
{
    const double a = m.X(from), b = m.X(to);
    const double unitsPerPixel = std::fabs(m.X(1.0) - m.X(0.0));
    const Range r = ElementsBetween(s, std::min(a, b) - unitsPerPixel, std::max(a, b) + unitsPerPixel);
    std::vector<Vertex> v;
    if (r.first > r.last)
        return v;
    v.reserve(static_cast<size_t>(r.last - r.first + 1) * 2);
    for (int64_t c = r.first; c <= r.last; ++c)
        AddLine(v, s, static_cast<size_t>(c));
    return v;
}

}  // namespace

ColumnMapping::ColumnMapping(const D3DMATRIX& m, int width) : width_(width)
{
    // A row vector (x, 0, 0, 1) times the matrix: clip x and clip w are linear in x.
    xx_ = MatrixElement(m, 0, 0);
    cx_ = MatrixElement(m, 3, 0);
    xw_ = MatrixElement(m, 0, 3);
    cw_ = MatrixElement(m, 3, 3);
    valid_ = width > 0 && std::isfinite(X(0.5)) && std::isfinite(X(width - 0.5)) && X(0.5) != X(width - 0.5);
}

double ColumnMapping::X(double column) const
{
    const double ndc = 2.0 * column / width_ - 1.0;
    return (cx_ - ndc * cw_) / (ndc * xw_ - xx_);
}

bool TurnedNarrowBars(const WaveformShape& s, const D3DMATRIX& worldViewProjection, int width, bool flat)
{
    if (flat || s.lines || s.Count() == 0)
        return false;
    const ColumnMapping m(worldViewProjection, width);
    return m.Valid() && std::fabs(m.X(1.0) - m.X(0.0)) > kWideBars;
}

std::vector<Vertex> DetailVertices(const WaveformShape& s, const D3DMATRIX& worldViewProjection, int width,
                                   int height, bool flat, bool full)
{
    const ColumnMapping m(worldViewProjection, width);
    if (full || !m.Valid())
        return Emit(s, AllElements(s));
    std::vector<size_t> chosen;
    // A turned scene shows, at other heights, x beyond the ends of the middle row's columns.
    const int from = flat ? 0 : -width;
    const int to = flat ? width : 2 * width;

    if (s.lines) {
        // Every line in sight, as it is: each line over a pixel blends with what lies under it,
        // so the pixel's colour depends on every line over it (see LinesInSight).
        return LinesInSight(s, m, from, to);
    }

    const double barsPerColumn = std::fabs(m.X(1.0) - m.X(0.0));
    if (barsPerColumn <= kWideBars) {
        // Wide bars: every bar in sight, as it is.
        const Range r = ElementsBetween(s, std::min(m.X(from), m.X(to)), std::max(m.X(from), m.X(to)));
        for (int64_t i = r.first; i <= r.last; ++i)
            chosen.push_back(static_cast<size_t>(i));
        return Emit(s, std::move(chosen));
    }
    if (flat)
        return FlatColumns(s, m, width, barsPerColumn);

    // Turned, with narrow bars: one bar per column, spanning the column on the line y 0, of the
    // bar under its middle (the turned frames are not the full geometry's; see WaveformDetail.h).
    (void)height;
    std::vector<Vertex> v;
    v.reserve(static_cast<size_t>(to - from) * 6);
    const auto n = static_cast<double>(s.Count());
    for (int j = from; j < to; ++j) {
        const auto [a, b] = ColumnSpan(m, j, n);
        if (!(a < b))
            continue;
        const auto bar = static_cast<size_t>(std::clamp(std::floor((a + b) / 2.0), 0.0, n - 1.0));
        AddBar(v, s, bar, static_cast<float>(a), static_cast<float>(b));
    }
    return v;
}

}  // namespace quavex::scene
