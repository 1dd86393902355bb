// SPDX-License-Identifier: LGPL-2.1-or-later
// The view: wheel zoom, the scroll bar and the stream's Gfx_Pos following each other, zooming to
// the selection and back to the whole stream, selecting all and showing the logo.
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>

#include "component/HostEvents.h"
#include "interaction/Interaction.h"
#include "Quavex.h"

namespace quavex {

namespace {
int32_t TruncToInt(double value) {
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// The position that keeps the window's relative place when the range changes from OldMax to
// NewMax: Position x NewMax / OldMax, rounded to the nearest column in exact integer arithmetic
// (both ranges stay below 2^31, so the product fits). Rounding, not truncating, makes a change
// to a larger range and back return the position it started from, and an unchanged range keep
// it: a view that is only redrawn never creeps.
int64_t RescaledPosition(int64_t Position, int64_t OldMax, int64_t NewMax) {
    if (OldMax <= 0) return Position;
    return (Position * NewMax + OldMax / 2) / OldMax;
}
}  // namespace

void TQuavex::WheelZoom(int16_t WheelDelta) {
    if (!dAllowWheelZoom) return;
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item) return;
    const double z = item->Zoom * (WheelDelta < 0 ? 0.85 : 1.15);
    item->Zoom = z < 1.0 ? 1.0 : std::min(z, kMaxZoom);
    UpdateScrollBarZoom();
}

void TQuavex::UpdateScrollBarZoom() {
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item || !ScrollBarSample) return;
    TSampleScrollBar& bar = *ScrollBarSample;
    const double Z = std::min(item->Zoom, kMaxZoom);
    if (Z <= 1.0) {
        bar.setMaximum(kViewColumns);
        bar.setValue(0);
    } else {
        bar.Tag = 1;
        const int64_t S = bar.pageStep(), M = bar.maximum();
        if (int64_t{bar.value()} + S > M) bar.setValue(static_cast<int32_t>(M - S + 1));
        const int64_t P = bar.value(), newMax = TruncToInt(ScrollRangeAt(Z));
        bar.setMaximum(static_cast<int32_t>(newMax));
        if (P > 1 && newMax != M) bar.setValue(static_cast<int32_t>(RescaledPosition(P, M, newMax)));
        bar.Tag = 0;
    }
    // A smaller range clamps the position while Tag is set, and the position asked for next may
    // be that clamped one (no change is signalled then): the scene follows the bar's final
    // position either way, so that it shows what a click there selects.
    ScrollBarChange(&bar);
}

void TQuavex::ScrollBarChange(QObject*) {
    if (!ScrollBarSample) return;
    TSampleScrollBar& bar = *ScrollBarSample;
    if (int64_t{bar.value()} + bar.pageStep() > bar.maximum()) bar.setValue(bar.maximum() - bar.pageStep());
    if (bar.Tag != 0) return;
    if (TBassStreamItem* item = StreamItem(bActiveIndex)) item->Gfx_Pos = GfxPosAt(bar.value());
}

void TQuavex::Zoom() {
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item || !ScrollBarSample) return;
    const int64_t L = item->Length;
    if (item->SelectionStart == 0 && item->SelectionEnd == L) return;
    // Nothing to zoom into: fail before anything changes (a zoom without end otherwise).
    if (L <= 0 || item->SelectionEnd <= item->SelectionStart)
        throw std::domain_error("Zoom: the selection is empty");
    const float f = static_cast<float>(item->SelectionStart) / static_cast<float>(L);
    const float w = static_cast<float>(item->SelectionEnd - item->SelectionStart);
    const double target = std::min(static_cast<double>(L) / w, kMaxZoom);
    TSampleScrollBar& bar = *ScrollBarSample;
    if (!dSampleAnim) {
        item->Zoom = target;
        UpdateScrollBarZoom();
        bar.setValue(TruncToInt(bar.maximum() * static_cast<double>(f)));
        ScrollBarChange(&bar);
        Render();
        return;
    }
    const double z0 = item->Zoom;
    const int32_t p0 = bar.value();
    for (int i = 1; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        item = StreamItem(bActiveIndex);
        if (!item) return;
        item->Zoom = z0 + (target - z0) * t;
        UpdateScrollBarZoom();
        const int32_t goal = TruncToInt(bar.maximum() * static_cast<double>(f));
        bar.setValue(p0 - TruncToInt((static_cast<double>(p0) - goal) * t));
        ScrollBarChange(&bar);
        Render();
    }
}

void TQuavex::ShowAll() {
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item || !ScrollBarSample) return;
    TSampleScrollBar& bar = *ScrollBarSample;
    if (item->Zoom == 1.0 && bar.value() == 0) return;
    if (dSampleAnim) {
        const double z0 = item->Zoom;
        for (int i = 1; i <= 9; ++i) {
            const float b = 1.0f - static_cast<float>(i) / 10.0f;
            item = StreamItem(bActiveIndex);
            if (!item) return;
            item->Zoom = 1.0 + (z0 - 1.0) * b;
            UpdateScrollBarZoom();
            bar.setValue(TruncToInt(bar.value() * static_cast<double>(b)));
            Render();
        }
    }
    item = StreamItem(bActiveIndex);
    if (!item) return;
    item->Zoom = 1.0;
    bar.setValue(0);
    UpdateScrollBarZoom();
}

void TQuavex::SelectAll() {
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item) return;
    item->SelectionStart = 0;
    item->SelectionEnd = item->Length;
    CollectSelectionSync(bActiveIndex);
}

void TQuavex::ShowLogo() {
    if (PanelSample && PanelSample->FPicture) PanelSample->FPicture->setVisible(true);
}

// The component's own wheel handler (wheel turns that reach the frame itself): the host hears
// of the turn first and may change it.
void TQuavex::wheelEvent(QWheelEvent* event) {
    Guarded(event, [&] {
        int16_t delta = WheelDeltaOf(event);
        if (delta == 0 && event->angleDelta().y() == 0) return;
        if (!RaiseEvent(this, FOnMouseWheel, this, delta)) return;
        WheelZoom(delta);
    });
}

}  // namespace quavex
