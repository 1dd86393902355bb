// SPDX-License-Identifier: LGPL-2.1-or-later
// The view and its scroll bar as a user moves them: wheel notches at the ends of the range, frames
// drawn with nothing touched, the arrow, page and groove steps of the bar. After every one the
// scene is placed where the scroll bar says (Gfx_Pos is the bar's position plus 300), so that the
// bytes a click selects are the ones drawn under the pointer.
#include <QStyle>
#include <QStyleOptionSlider>

#include "InteractionFixture.h"
#include "render/Render.h"

using namespace quavex;
using namespace quavextest;

namespace {

class InteractionViewTest : public InteractionFixture {
protected:
    void SetUp() override {
        InteractionFixture::SetUp();
        // 88200 frames of mono 16-bit: Length 176400 bytes.
        Open(Ramp(dir, 88200));
        comp->SetPanel3DPictureVisible(false);
        comp->SetSampleAnim(false);
        Item().StartupAnim = false;
    }
    TSampleScrollBar& Bar() { return *comp->ScrollBarSample; }
    void Wheel(int delta) {
        const QPointF at(10, 10);
        QWheelEvent event(at, comp->PanelSample->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(comp->PanelSample, &event);
    }
    // One frame as the host's timer asks for it (Quavex_Render): the slot is made active, then drawn.
    void Frame() {
        comp->SetActiveIndex(0);
        comp->Render();
    }
    // Sets the zoom as the wheel leaves it and fits the bar to it.
    void ZoomTo(double z) {
        Item().Zoom = z;
        comp->SetActiveIndex(0);
    }
    // The view and the bar agree: the scene's left edge is the bar's position.
    void ExpectInStep(const std::string& where) {
        EXPECT_EQ(Item().Gfx_Pos, Bar().value() + 300) << where;
    }
    // The bar's part under a click (its arrows, its groove), in the bar's pixels.
    QPoint CentreOf(QStyle::SubControl part) {
        QStyleOptionSlider option;
        option.initFrom(&Bar());
        option.orientation = Qt::Horizontal;
        option.minimum = Bar().minimum();
        option.maximum = Bar().QScrollBar::maximum();
        option.sliderPosition = Bar().sliderPosition();
        option.sliderValue = Bar().value();
        option.singleStep = Bar().singleStep();
        option.pageStep = Bar().pageStep();
        option.subControls = QStyle::SC_All;
        return Bar().style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &Bar()).center();
    }
};

// Zooming out at the right end of the range: the bar clamps its position to the new range, and
// the scene goes with it (it used to stay at the old place, showing bytes far from the ones a
// click selected, and blank past the waveform's end).
TEST_F(InteractionViewTest, WheelOutAtTheRightEndMovesTheSceneWithTheBar) {
    Wheel(120);
    Wheel(120);
    EXPECT_EQ(Bar().maximum(), 793);
    QTest::keyClick(&Bar(), Qt::Key_End);
    EXPECT_EQ(Bar().value(), 193);
    EXPECT_EQ(Item().Gfx_Pos, 493);
    Wheel(-120);
    EXPECT_NEAR(Item().Zoom, 1.124125, 1e-9);
    EXPECT_EQ(Bar().maximum(), 674);
    EXPECT_EQ(Bar().value(), 74);
    EXPECT_EQ(Item().Gfx_Pos, 374);

    // Drawn as it is now: the waveform reaches the right edge of the view (a column there holds
    // more than the base line).
    if (Item().g_pd3dDevice) {
        comp->SetShowCursor(false);
        comp->SetSampleFFT(false);
        comp->SetShowSelection(false);
        Item().g_pd3dDevice->SetFrameCapture(true);
        comp->Render();
        const QImage frame = Item().g_pd3dDevice->LastPresentedFrame();
        ASSERT_FALSE(frame.isNull());
        frame.save("view_zoomed_out_at_the_end.png");
        const QRgb background = frame.pixel(frame.width() - 3, 0);
        int drawn = 0;
        for (int y = 0; y < frame.height(); ++y) drawn += frame.pixel(frame.width() - 3, y) != background;
        EXPECT_GT(drawn, 10) << "the right edge of the view is blank";
    }

    // Further out, notch by notch, each followed by frames: always in step.
    for (int notch = 1; notch <= 12; ++notch) {
        for (int i = 0; i < notch; ++i) Wheel(120);
        QTest::keyClick(&Bar(), Qt::Key_End);
        for (int i = 0; i < notch; ++i) {
            Wheel(-120);
            ExpectInStep("in " + std::to_string(notch) + ", out " + std::to_string(i + 1));
            Frame();
            ExpectInStep("after a frame");
        }
    }
}

// A frame drawn with nothing touched leaves the view where it was (the refit of every frame used
// to lose a column every few frames through a single-precision ratio).
TEST_F(InteractionViewTest, FramesLeaveTheViewWhereItIs) {
    ZoomTo(std::pow(1.15, 5));  // Max 1206
    ASSERT_EQ(Bar().maximum(), 1206);
    for (const int position : {1, 2, 73, 74, 100, 150, 333, 605, 606}) {
        Bar().setValue(position);
        for (int i = 0; i < 30; ++i) Frame();
        EXPECT_EQ(Bar().value(), position);
        EXPECT_EQ(Item().Gfx_Pos, position + 300);
    }
}

// Switching to a larger zoom and back (as the active stream does when the host renders another
// stream in between) returns every position it had.
TEST_F(InteractionViewTest, ZoomingInAndBackReturnsEveryPosition) {
    const std::pair<double, double> zooms[] = {{1.124125, 1.3225}, {2.0, 2.3}, {1.15, 5.35}, {1.9, 1.9001}};
    for (const auto& [from, to] : zooms) {
        ZoomTo(from);
        const int last = Bar().maximum() - Bar().pageStep();
        int moved = 0;
        for (int position = 0; position <= last; ++position) {
            ZoomTo(from);
            Bar().setValue(position);
            ZoomTo(to);
            ZoomTo(from);
            moved += Bar().value() != position;
            if (Item().Gfx_Pos != Bar().value() + 300) ++moved;
        }
        EXPECT_EQ(moved, 0) << from << " -> " << to;
    }
}

// The bar's arrows and arrow keys move by one column, its groove and the page keys by ten; the
// thumb still covers the visible part (a page of 600).
TEST_F(InteractionViewTest, ArrowsStepOneColumnAndTheGrooveTen) {
    ZoomTo(2.0);
    Bar().resize(400, Bar().height());
    Bar().setValue(300);
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Left, 299},     {Qt::Key_Up, 298},   {Qt::Key_Right, 299},
                                            {Qt::Key_Down, 300},     {Qt::Key_PageUp, 290}, {Qt::Key_PageDown, 300},
                                            {Qt::Key_PageDown, 310}, {Qt::Key_Home, 0},   {Qt::Key_PageUp, 0},
                                            {Qt::Key_End, 600},      {Qt::Key_PageDown, 600}};
    for (const auto& [key, value] : keys) {
        QTest::keyClick(&Bar(), key);
        EXPECT_EQ(Bar().value(), value) << key;
        ExpectInStep("key " + std::to_string(key));
    }
    EXPECT_EQ(Bar().pageStep(), 600);

    Bar().setValue(300);
    // A press of an earlier case may still count as held (the application's button state
    // outlives its windows): let go first, as a hand would.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (QGuiApplication::mouseButtons() & button) QTest::mouseRelease(&Bar(), button, {}, QPoint(1, 1));
    const std::pair<QStyle::SubControl, int> clicks[] = {{QStyle::SC_ScrollBarAddLine, 301},
                                                         {QStyle::SC_ScrollBarSubLine, 300},
                                                         {QStyle::SC_ScrollBarSubLine, 299},
                                                         {QStyle::SC_ScrollBarAddPage, 309},
                                                         {QStyle::SC_ScrollBarSubPage, 299}};
    for (const auto& [part, value] : clicks) {
        const QPoint at = CentreOf(part);
        QTest::mouseClick(&Bar(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Bar().value(), value) << "part " << part << " at " << at.x();
        ExpectInStep("click");
    }
}

}  // namespace
