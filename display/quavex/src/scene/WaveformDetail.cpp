// SPDX-License-Identifier: LGPL-2.1-or-later
#include "scene/WaveformDetail.h"

#include <algorithm>
#include <cmath>

namespace quavex::scene {

namespace {

using render::Vertex;

// Lines kept per column of a flat view. Each line over a pixel gives source + destination x
// source (clamped at full intensity): a channel whose source is above one half saturates, one
// below it halves (at least) what lay under the line, so behind 8 later lines an earlier line
// changes a pixel by less than one level. Four more stand for the lines of the neighbour columns
// that a column's window also holds.
constexpr size_t kLinesKept = 12;
// ... and while the scene is turned, when only the outline counts.
constexpr size_t kLinesKeptTurned = 2;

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

// A chosen line and the length below which it needs no drawing: kept later lines reach there.
struct ChosenLine {
    size_t line;
    float covered;
};

// The lines of [first, last] that fewer than kept later lines of the range reach or pass in length,
// each with the length of the kept-th longest later line (0 when there are fewer).
void ChooseLines(const WaveformShape& s, Range r, size_t kept, std::vector<ChosenLine>& chosen)
{
    std::vector<float> longest;  // the longest lengths seen so far, longest first
    longest.reserve(kept + 1);
    for (int64_t c = r.last; c >= r.first; --c) {
        const float y = std::fabs(s.top[static_cast<size_t>(c)]);
        const bool full = longest.size() == kept;
        if (full && y <= longest.back())
            continue;
        chosen.push_back({static_cast<size_t>(c), full ? longest.back() : 0.0f});
        longest.insert(std::upper_bound(longest.begin(), longest.end(), y, std::greater<float>()), y);
        if (longest.size() > kept)
            longest.pop_back();
    }
}

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x = static_cast<float>((a >> shift) & 0xFF) * (1.0f - t) + static_cast<float>((b >> shift) & 0xFF) * t;
        c |= static_cast<uint32_t>(std::lround(std::clamp(x, 0.0f, 255.0f))) << shift;
    }
    return c;
}

// Of each chosen line only what the later ones leave uncovered (its two ends beyond the length they
// reach, with a few units to spare), in the colours the whole line has there.
std::vector<Vertex> EmitLines(const WaveformShape& s, std::vector<ChosenLine> chosen)
{
    std::sort(chosen.begin(), chosen.end(),
              [](const ChosenLine& a, const ChosenLine& b) { return a.line != b.line ? a.line < b.line : a.covered < b.covered; });
    chosen.erase(std::unique(chosen.begin(), chosen.end(),
                             [](const ChosenLine& a, const ChosenLine& b) { return a.line == b.line; }),
                 chosen.end());
    std::vector<Vertex> v;
    v.reserve(chosen.size() * 4);
    for (const ChosenLine& c : chosen) {
        const float y = s.top[c.line];
        const float from = std::max(c.covered - 4.0f - 0.05f * y, 0.0f);
        if (from <= 0.0f || y <= 0.0f) {
            AddLine(v, s, c.line);
            continue;
        }
        const auto x = static_cast<float>(c.line / 2);
        const float t = (y - from) / (2.0f * y);  // 0 at the top, 1 at the bottom
        v.push_back({x, y, 0.0f, s.up});
        v.push_back({x, from, 0.0f, Mix(s.up, s.down, t)});
        v.push_back({x, -from, 0.0f, Mix(s.up, s.down, 1.0f - t)});
        v.push_back({x, -y, 0.0f, s.down});
    }
    return v;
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
        double lo = m.X(j), hi = m.X(j + 1);
        if (lo > hi)
            std::swap(lo, hi);
        lo = std::max(lo, 0.0);
        hi = std::min(hi, n);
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
        std::vector<ChosenLine> lines;
        for (int j = from; j < to; ++j) {
            const double a = m.X(j), b = m.X(j + 1);
            ChooseLines(s, ElementsBetween(s, std::min(a, b), std::max(a, b)), flat ? kLinesKept : kLinesKeptTurned,
                        lines);
        }
        return EmitLines(s, std::move(lines));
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
        double a = m.X(j), b = m.X(j + 1);
        if (a > b)
            std::swap(a, b);
        a = std::max(a, 0.0);
        b = std::min(b, n);
        if (!(a < b))
            continue;
        const auto bar = static_cast<size_t>(std::clamp(std::floor((a + b) / 2.0), 0.0, n - 1.0));
        AddBar(v, s, bar, static_cast<float>(a), static_cast<float>(b));
    }
    return v;
}

}  // namespace quavex::scene
