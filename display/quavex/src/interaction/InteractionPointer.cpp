// SPDX-License-Identifier: LGPL-2.1-or-later
// The pointer over the drawing panel: the column-to-byte mapping, the subsong marker test,
// presses and drags that select and move markers, and the panel's Qt event handlers.
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "component/HostEvents.h"
#include "interaction/Interaction.h"
#include "Quavex.h"

namespace quavex {

namespace {

// The milliseconds of a subsong start text; a text that is no decimal integer raises.
int64_t SeekMs(const TSubsongSeeks& subsongs, int32_t i) { return StrToInt(subsongs.Seeks.Strings(i)); }

}  // namespace

// Asking for a position is more than a query: it goes through the marker test of MapPanelColumn,
// so it can change dActiveFrame and the cursor, raise FOnSubsongChange and throw.
int64_t TQuavex::PanelMousePos2Bytes(uint32_t Position) { return MapPanelColumn(static_cast<int64_t>(Position)); }

// Maps a panel column to a byte of the active stream and, on the way, finds the subsong marker
// under it. The result lies in 0..Length. A 0 can also mean no stream, an empty one or a component
// freed by the handler, so callers hold a QPointer to tell the last case.
int64_t TQuavex::MapPanelColumn(int64_t X) {
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item) return 0;
    // During a drag the test is skipped, so dActiveFrame keeps naming what was grabbed even when
    // the pointer runs ahead of it or crosses another marker.
    const bool testMarkers = !PanelSample->dMovingSeek && !PanelSample->dMovingSelection && dShowSubsongs;
    const int64_t L = item->Length;
    if (L <= 0) {
        if (testMarkers) dActiveFrame = -1;
        return 0;
    }
    const double P = ScrollBarSample->value(), M = ScrollBarSample->maximum(), S = ScrollBarSample->pageStep();
    const double W = PanelSample->width(), Z = item->Zoom;
    const double v = ColumnToBytes(static_cast<double>(L), P, M, S, W, Z, static_cast<double>(X));
    // The catch distance is the bytes three columns span at this zoom, so it stays about three
    // pixels wide on screen. Where a column covers 1000 bytes, t is 3000.
    const double t = ColumnToBytes(static_cast<double>(L), P, M, S, W, Z, static_cast<double>(X + 3)) - v;

    if (testMarkers) {
        dActiveFrame = -1;
        const TSubsongSeeks* subsongs = item->Subsongs.get();
        if (subsongs && subsongs->Count() > 0) {
            const double T = static_cast<double>(item->PlayTime);
            for (int32_t i = 0; i < subsongs->Count(); ++i) {
                const double ms = static_cast<double>(SeekMs(*subsongs, i));
                // Dividing doubles by zero would not throw but yield infinity or NaN. The explicit
                // error ends the work instead; in the Qt handlers Guarded swallows it.
                if (T == 0) throw std::domain_error("floating-point division by zero");
                // Scales milliseconds to bytes: a start of 30000 in a PlayTime of 120000 and a
                // Length of 8000000 gives 2000000.
                const double m = ms / T * static_cast<double>(L);
                if (v - t < m && m < v + t) {
                    dActiveFrame = i;
                    SetPanelCursor(Qt::SplitHCursor);
                    // Raised at each test that hits a marker, not only when the marker changes.
                    // The handler may close the slot, so after it only the locals v and L are
                    // read.
                    if (!RaiseEvent(this, FOnSubsongChange, this, static_cast<uint32_t>(bActiveIndex), i)) return 0;
                    break;
                }
                SetPanelCursor(Qt::CrossCursor);
            }
        }
    }
    // Positions off the panel's sides (a held button dragged outside) stay inside the stream.
    if (!(v > 0)) return 0;
    // Compared as doubles before the cast, so that the cast below sees only values between 0 and
    // L. The test above is written as a negation so that NaN gives 0 too.
    if (v >= static_cast<double>(L)) return L;
    return static_cast<int64_t>(v);
}

void TQuavex::PanelMouseDown(uint8_t Button, int32_t X, int32_t) {
    // The press that ends the editing of a subsong is used up by that: it neither selects nor
    // plays.
    if (PanelSample->dEditedSubsong) {
        PanelSample->dEditedSubsong = false;
        return;
    }
    if (!StreamItem(bActiveIndex)) return;
    // The host's handlers (OnSubsongChange, OnSelection) may free the component.
    const QPointer<TQuavex> self(this);
    // Must come before the switch: with markers shown, this call sets the dActiveFrame that
    // decides between selecting and handling a marker.
    const int64_t pos = MapPanelColumn(X);
    if (!self) return;
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item) return;  // a handler of OnSubsongChange may have closed it
    switch (Button) {
        case mbLeft:
            PanelSample->dMouseButtonLeft = true;
            if (dActiveFrame == -1) {
                // The start never passes the end: with SelectionEnd at 5000, a press at 8000 gives
                // a start of 5000, an empty selection.
                item->SelectionStart = pos <= item->SelectionEnd ? pos : item->SelectionEnd;
                UpdateSelection(true);
                if (!self) return;
                CollectSelectionSync(bActiveIndex);  // hands the new start to the synchronisation
            }
            break;
        case mbRight:
            PanelSample->dMouseButtonRight = true;
            // Marker 0 counts as no marker here: a right press on it sets the selection's end, and
            // only later markers can be removed.
            if (dActiveFrame <= 0) {
                item->SelectionEnd = pos >= item->SelectionStart ? pos : item->SelectionStart;
                UpdateSelection(true);
                if (!self) return;
                if (bUpdateSelectionPlayOnMove) MoveSelectionEndSync(bActiveIndex);
            } else {
                if (item->Subsongs) {
                    item->Subsongs->Remove(static_cast<int32_t>(dActiveFrame));
                    // A list never stays at one entry after a removal: taking marker 1 out of two
                    // removes marker 0 as well.
                    if (item->Subsongs->Count() == 1) item->Subsongs->Remove(0);
                }
                dActiveFrame = -1;
                // Clears the flag set above, or the next move would drag the selection's end with
                // the button that removed the marker.
                PanelSample->dMouseButtonRight = false;
            }
            break;
        case mbMiddle:
            PlayFrom(pos, true);
            break;
        default:
            break;
    }
}

void TQuavex::PanelMouseMove(int32_t X, int32_t) {
    if (!StreamItem(bActiveIndex)) return;
    // The host's handlers (OnSubsongChange, OnSelection) may free the component.
    const QPointer<TQuavex> self(this);
    // Positions pass through a 32-bit float here, as the drag arithmetic always has.
    const float p = static_cast<float>(MapPanelColumn(X));
    if (!self) return;
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item) return;
    // A float holds 24 significant bits, so beyond 16777216 neighbouring bytes merge: 16777217
    // arrives as 16777216.
    const double pd = p;
    const auto round = [&](double value) {
        // Halves to even; never beyond the stream (a float may round above Length).
        return std::clamp<int64_t>(static_cast<int64_t>(std::nearbyint(value)), 0, std::max<int64_t>(item->Length, 0));
    };
    if (PanelSample->dMouseButtonLeft) {
        if (dActiveFrame == -1) {
            // Set before the next move, whose MapPanelColumn then skips the marker test, so a
            // selection dragged over a marker stays a selection drag.
            PanelSample->dMovingSelection = true;
            if (pd <= static_cast<double>(item->SelectionEnd))
                item->SelectionStart = round(pd);
            else
                item->SelectionStart = item->SelectionEnd;
            UpdateSelection(true);
            if (!self) return;
            CollectSelectionSync(bActiveIndex);
        } else if (dActiveFrame > 0 && item->Subsongs) {
            PanelSample->dMovingSeek = true;
            TSubsongSeeks& subsongs = *item->Subsongs;
            const auto k = static_cast<int32_t>(dActiveFrame);
            const double L = static_cast<double>(item->Length), T = static_cast<double>(item->PlayTime);
            if (L == 0) throw std::domain_error("floating-point division by zero");
            // The reverse of the marker test's scaling, to whole milliseconds: byte 2000000 of
            // 8000000 in a PlayTime of 120000 gives 30000.
            const double qd = std::nearbyint(pd / L * T);
            // k is at least 1 here, so a previous marker exists. With neighbours at 20000 and
            // 40000, 30000 is taken, while 40000 leaves the marker where it was.
            const int64_t prev = SeekMs(subsongs, k - 1);
            const int64_t next = k + 1 < subsongs.Count() ? SeekMs(subsongs, k + 1) : item->PlayTime;
            // A marker stays strictly between its neighbours (the last one before the end).
            if (!(static_cast<double>(prev) < qd && qd < static_cast<double>(next))) return;
            const auto q = static_cast<int64_t>(qd);
            // Starts are kept as decimal text, the form SeekMs reads back.
            subsongs.Seeks.Put(k, quavex::toolkit::Utf8ToUnicode(std::to_string(q)));
            if (!RaiseEvent(this, FOnSubsongChange, this, static_cast<uint32_t>(bActiveIndex), k)) return;
            // The handler may have closed or reopened the slot, and the right-button branch below
            // still uses item.
            item = StreamItem(bActiveIndex);
            if (!item) return;
        }
    }
    if (PanelSample->dMouseButtonRight) {
        if (pd >= static_cast<double>(item->SelectionStart))
            item->SelectionEnd = round(pd);
        else
            item->SelectionEnd = item->SelectionStart;
        // Nothing of the component is touched after this call, so no check of self follows.
        UpdateSelection(true);
    }
}

void TQuavex::SetPanelCursor(Qt::CursorShape Shape) {
    PanelSample->setCursor(Shape);
    // A window container passes its cursor on to the window it holds.
    for (QWidget* child : PanelSample->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != PanelSample->FPicture) child->setCursor(Shape);
}

// --- The panel's handlers --------------------------------------------------------------------

QObject* TQuavex::ParentSender() const { return parentWidget(); }

void TQuavex::PanelMouseMoveEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        const QPointer<TQuavex> self(this);
        if (g_pD3D) PanelMouseMove(at.x(), at.y());
        // self is tested first because reading FOnMouseMove already touches the component.
        if (!self || !RaiseEvent(this, FOnMouseMove, ParentSender(), at.x(), at.y())) return;
        // Moving over the panel gives the scroll bar the keyboard focus; keys that still reach the
        // panel are forwarded there by keyPressEvent.
        if (ScrollBarSample) ScrollBarSample->setFocus(Qt::MouseFocusReason);
    });
}

void TQuavex::PanelMousePressEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        const TMouseButton button = ButtonOf(event->button());
        if (button == kNoButton) return;
        // The host hears of the press before the panel acts on it, the reverse of a move. The
        // permission flags are read afterwards, so a handler's change to them counts for this very
        // press.
        if (!RaiseEvent(this, FOnMouseDown, ParentSender(), button, at.x(), at.y())) return;
        if (button == mbMiddle ? dAllowQuickPlay : dAllowSelect) PanelMouseDown(button, at.x(), at.y());
    });
}

void TQuavex::PanelMouseReleaseEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        const TMouseButton button = ButtonOf(event->button());
        if (button != mbLeft && button != mbRight) return;
        // The drag state is cleared before the event, so the host's handler finds the drag already
        // over.
        PanelSample->dMovingSeek = false;
        PanelSample->dMovingSelection = false;
        (button == mbLeft ? PanelSample->dMouseButtonLeft : PanelSample->dMouseButtonRight) = false;
        (void)RaiseEvent(this, FOnMouseUp, this, button, at.x(), at.y());
    });
}

// Qt sends this in place of the second press, so that press never reaches PanelMouseDown.
void TQuavex::PanelMouseDoubleClickEvent(QMouseEvent* event) {
    Guarded(event, [&] {
        const QPoint at = EventPoint(event);
        if (event->button() == Qt::LeftButton) (void)RaiseEvent(this, FOnDblClick, this, at.x(), at.y());
    });
}

void TQuavex::PanelWheelEvent(QWheelEvent* event) {
    Guarded(event, [&] {
        int16_t delta = WheelDeltaOf(event);
        if (delta == 0 && event->angleDelta().y() == 0) return;  // a sideways wheel
        // Zooms first, so the host's handler runs after the zoom.
        WheelZoom(delta);
        (void)RaiseEvent(this, FOnMouseWheel, ParentSender(), delta);
    });
}

// Leaving the panel ends any drag: a button still held on return does nothing until it is pressed
// again.
void TQuavex::PanelLeaveEvent() {
    PanelSample->dMovingSeek = false;
    PanelSample->dMovingSelection = false;
    PanelSample->dMouseButtonLeft = false;
    PanelSample->dMouseButtonRight = false;
    PanelSample->dMouseButtonMiddle = false;
    PanelSample->dEditedSubsong = false;
    dActiveFrame = -1;
}

// The Qt overrides: events at the panel itself, and those the scene's drawing surface forwards.
void TPanelSample::mouseMoveEvent(QMouseEvent* event) { component_->PanelMouseMoveEvent(event); }
void TPanelSample::mousePressEvent(QMouseEvent* event) { component_->PanelMousePressEvent(event); }
void TPanelSample::mouseReleaseEvent(QMouseEvent* event) { component_->PanelMouseReleaseEvent(event); }
void TPanelSample::mouseDoubleClickEvent(QMouseEvent* event) { component_->PanelMouseDoubleClickEvent(event); }
void TPanelSample::wheelEvent(QWheelEvent* event) { component_->PanelWheelEvent(event); }
void TPanelSample::keyPressEvent(QKeyEvent* event) {
    // sendEvent delivers at once and leaves ownership of the event with the caller, so the same
    // object can be passed on.
    if (component_->ScrollBarSample) QCoreApplication::sendEvent(component_->ScrollBarSample, event);
}
void TPanelSample::leaveEvent(QEvent* event) {
    component_->PanelLeaveEvent();
    event->accept();
}

}  // namespace quavex
