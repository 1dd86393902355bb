// SPDX-License-Identifier: LGPL-2.1-or-later
// Comparing two pictures of the scene (the scene tests and bench_scene): exactly, pixel by pixel,
// or leniently, where a pixel whose colour the other picture has one column to the left or right
// counts as the same (an edge that moved by one column).
#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace quavextest {

inline bool SameColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Share (0 ... 1) of the pixels where one picture has a colour that the other has neither at the
// same place nor one column beside it (within tolerance per channel). Pictures of different sizes differ wholly.
inline double DifferingShare(const QImage& a, const QImage& b, int tolerance = 2)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            bool inB = false, inA = false;
            for (int d = -1; d <= 1; ++d) {
                if (col + d < 0 || col + d >= x.width())
                    continue;
                inB = inB || SameColour(p[col], q[col + d], tolerance);
                inA = inA || SameColour(q[col], p[col + d], tolerance);
            }
            differing += !(inA && inB);
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

// Pixel by pixel, with no shift: the share (0 ... 1) of pixels that differ at all and the largest
// difference of one colour channel, in levels. Pictures of different sizes differ wholly.
struct PixelDifference {
    double share = 0;
    int largest = 0;
};
inline PixelDifference CompareExactly(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return {1.0, 255};
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differing = 0;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col]))});
            differing += d > 0;
            largest = std::max(largest, d);
        }
    }
    return {static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height()), largest};
}

}  // namespace quavextest
