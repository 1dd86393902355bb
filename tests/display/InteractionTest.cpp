// SPDX-License-Identifier: LGPL-2.1-or-later
// Pointer, wheel and keys on the component, driven by real Qt events: selection by presses,
// subsong markers, wheel zoom and the scroll bar, Zoom/ShowAll/SelectAll, amplitude keys, the
// picture's forwarding, and the events with their Senders and order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "interaction/Interaction.h"
#include "InteractionFixture.h"
#include "render/Render.h"

#include <QImage>

using namespace quavex;
using namespace quavextest;

namespace {

class InteractionTest : public InteractionFixture {
protected:
    void SetUp() override {
        InteractionFixture::SetUp();
        // 88200 frames of mono 16-bit: Length 176400 bytes, PlayTime 2000 ms.
        Open(Ramp(dir, 88200));
        // The scene's surface would hide the logo; the panel itself takes the pointer then.
        comp->SetPanel3DPictureVisible(false);
        comp->SetSampleAnim(false);
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        comp->SetOnMouseDown([this](QObject* s, TMouseButton b, int32_t x, int32_t) { Log("down", s, b, x); });
        comp->SetOnMouseUp([this](QObject* s, TMouseButton b, int32_t x, int32_t) { Log("up", s, b, x); });
        comp->SetOnMouseMove([this](QObject* s, int32_t x, int32_t) { Log("move", s, -1, x); });
        comp->SetOnDblClick([this](QObject* s, int32_t x, int32_t) { Log("dbl", s, -1, x); });
        comp->SetOnSelection([this](QObject* s, uint32_t index) { Log("selection", s, int(index), 0); });
        comp->SetOnSubsongChange([this](QObject* s, uint32_t, int64_t no) { Log("subsong", s, int(no), 0); });
        comp->SetOnMouseWheel([this](QObject* s, int16_t& delta) {
            Log("wheel", s, delta, int(std::lround(Item().Zoom * 1000)));
        });
    }
    void Log(const std::string& what, QObject* sender, int a, int b) {
        const std::string who = sender == comp ? "comp"
                                : sender == host.get() ? "host"
                                : sender == comp->PanelSample ? "panel"
                                : sender == comp->ScrollBarSample ? "bar"
                                : sender ? "other" : "none";
        events.push_back(what + "/" + who + "/" + std::to_string(a) + "/" + std::to_string(b));
    }
    int W() const { return comp->PanelSample->width(); }
    int64_t L() { return Item().Length; }
    // The byte under column x at the current view (the mapping's own formula).
    int64_t At(double x) {
        const double P = comp->ScrollBarSample->value(), M = comp->ScrollBarSample->maximum();
        return static_cast<int64_t>(double(L()) * (P / M) + double(L()) * (M / 600.0) * (x / W()) / (Item().Zoom * Item().Zoom));
    }
    // A pointer move over the panel with buttons held (the panel has the pointer captured, so a
    // column off its sides arrives too).
    void Move(int x, Qt::MouseButtons buttons) {
        const QPointF at(x, 20);
        QMouseEvent event(QEvent::MouseMove, at, comp->PanelSample->mapToGlobal(at), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(comp->PanelSample, &event);
    }
    // The device's shared object exists (made by the scene when it could draw): pointer moves work
    // on the selection.
    void WithDevice() {
        if (!comp->g_pD3D) comp->g_pD3D = render::RenderSystem::Create();
        ASSERT_NE(comp->g_pD3D, nullptr);
    }
    void Press(Qt::MouseButton button, int x) { QTest::mousePress(comp->PanelSample, button, {}, QPoint(x, 20)); }
    void Release(Qt::MouseButton button, int x) { QTest::mouseRelease(comp->PanelSample, button, {}, QPoint(x, 20)); }
    void Wheel(QWidget* target, int delta, QPoint angle = {}) {
        if (angle.isNull()) angle = QPoint(0, delta);
        const QPointF at(10, 10);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(target, &event);
    }
    // Subsong markers at the given milliseconds.
    void Markers(std::initializer_list<std::u16string> seeks) {
        Item().Subsongs->Clear();
        for (const auto& s : seeks) {
            Item().Subsongs->Seeks.Add(s);
            Item().Subsongs->Titles.Add(u"");
            Item().Subsongs->Artists.Add(u"");
            Item().Subsongs->AlbumTitles.Add(u"");
        }
    }
    // The milliseconds of column x (at Zoom 1, position 0).
    std::u16string MsAt(double x) { return U16(std::to_string(std::llround(x / W() * double(Item().PlayTime)))); }

    std::vector<std::string> events;
};

TEST_F(InteractionTest, PressesSetTheSelectionAndKeepItOrdered) {
    ASSERT_EQ(L(), 176400);
    ASSERT_EQ(Item().PlayTime, 2000);
    Press(Qt::RightButton, W() / 2);
    EXPECT_EQ(Item().SelectionEnd, At(W() / 2));
    Press(Qt::LeftButton, W() / 4);
    EXPECT_EQ(Item().SelectionStart, At(W() / 4));
    EXPECT_EQ(events, (std::vector<std::string>{"down/host/1/" + std::to_string(W() / 2), "selection/comp/0/0",
                                                "down/host/0/" + std::to_string(W() / 4), "selection/comp/0/0"}));
    EXPECT_TRUE(comp->PanelSample->dMouseButtonLeft);
    EXPECT_TRUE(comp->PanelSample->dMouseButtonRight);
    events.clear();
    Release(Qt::LeftButton, W() / 4);
    Release(Qt::RightButton, W() / 2);
    EXPECT_FALSE(comp->PanelSample->dMouseButtonLeft || comp->PanelSample->dMouseButtonRight);
    EXPECT_EQ(events, (std::vector<std::string>{"up/comp/0/" + std::to_string(W() / 4),
                                                "up/comp/1/" + std::to_string(W() / 2)}));

    // A left press behind the end collapses the selection onto its end; a right press before the
    // start onto its start.
    const int64_t end = Item().SelectionEnd;
    Press(Qt::LeftButton, W() * 3 / 4);
    EXPECT_EQ(Item().SelectionStart, end);
    EXPECT_EQ(Item().SelectionEnd, end);
    Press(Qt::LeftButton, W() / 8);
    Press(Qt::RightButton, W() / 16);
    EXPECT_EQ(Item().SelectionEnd, Item().SelectionStart);
    EXPECT_EQ(Item().SelectionStart, At(W() / 8));

    // AllowSelect off: presses only raise their events.
    comp->SetAllowSelect(false);
    events.clear();
    Press(Qt::RightButton, W() - 5);
    EXPECT_EQ(Item().SelectionEnd, At(W() / 8));
    EXPECT_EQ(events, std::vector<std::string>{"down/host/1/" + std::to_string(W() - 5)});

    // A double click.
    events.clear();
    QTest::mouseDClick(comp->PanelSample, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(events, std::vector<std::string>{"dbl/comp/-1/40"});
}

TEST_F(InteractionTest, RightPressMovesTheSelectionEndSynchronisation) {
    comp->SetSelectionRepeat(1);
    Item().SelectionStart = 1000 * 2;
    Item().SelectionEnd = 60000 * 2;
    comp->PlaySelection();
    const uint32_t first = Item().SyncSelEnd;
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(comp->StopStream(0));
    Press(Qt::RightButton, W() / 10);
    ASSERT_NE(Item().SyncSelEnd, 0u);
    EXPECT_NE(Item().SyncSelEnd, first);
    EXPECT_FALSE(audio::ChannelRemoveSync(Item().Channel, first));
    // Playing on from the selection start now pauses at the new end.
    Capture played(8.0);
    ASSERT_TRUE(comp->PlayStream(0, Item().SelectionStart, -1, false));
    ASSERT_TRUE(WaitFor([&] { return Item().Playing == plPaused; }));
    EXPECT_EQ(audio::ChannelGetPosition(Item().Channel, audio::AUDIO_POS_BYTE), Item().SelectionEnd / 2 * 2);
    EXPECT_EQ(played.Count(), size_t((Item().SelectionEnd - Item().SelectionStart) / 2));
    // Switched off, a right press leaves the synchronisation where it is.
    comp->SetUpdateSelectionPlayOnMove(false);
    Press(Qt::RightButton, W() / 5);
    EXPECT_EQ(Item().SyncSelEnd, 0u);
}

TEST_F(InteractionTest, MarkerTestHitsTheFirstMarkerWithinThreePixels) {
    const double x = W() / 2.0;
    Markers({MsAt(10), MsAt(x + 2), MsAt(x + 1), MsAt(W() - 10)});
    events.clear();
    comp->PanelMousePos2Bytes(static_cast<uint32_t>(x));
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), 1);  // marker 2 is nearer, but 1 comes first
    EXPECT_EQ(comp->PanelSample->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(events, std::vector<std::string>{"subsong/comp/1/0"});
    // Nothing within 3 pixels.
    comp->PanelMousePos2Bytes(static_cast<uint32_t>(x - 20));
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), -1);
    EXPECT_EQ(comp->PanelSample->cursor().shape(), Qt::CrossCursor);
    // Markers switched off: no test at all.
    comp->SetShowSubsongs(false);
    comp->PanelMousePos2Bytes(static_cast<uint32_t>(x));
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), -1);
}

TEST_F(InteractionTest, RightPressOnALaterMarkerDeletesIt) {
    Markers({MsAt(0), MsAt(200), MsAt(400)});
    // On the first marker: the selection end moves there, nothing is deleted.
    Press(Qt::RightButton, 0);
    EXPECT_EQ(Item().Subsongs->Count(), 3);
    EXPECT_EQ(Item().SelectionEnd, 0);
    Release(Qt::RightButton, 0);
    Press(Qt::RightButton, 400);
    EXPECT_EQ(Item().Subsongs->Count(), 2);
    EXPECT_EQ(Item().SelectionEnd, 0);  // unchanged
    EXPECT_FALSE(comp->PanelSample->dMouseButtonRight);
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), -1);
    // Of two subsongs, deleting the second leaves none.
    Press(Qt::RightButton, 200);
    EXPECT_EQ(Item().Subsongs->Count(), 0);
}

TEST_F(InteractionTest, BadSubsongTextsFailTheMarkerTest) {
    Markers({u"0", u"12a"});
    // A direct call hears of it ...
    EXPECT_THROW(comp->PanelMousePos2Bytes(100), EConvertError);
    // ... a press swallows it: its event is raised, the selection stays.
    const int64_t end = Item().SelectionEnd;
    events.clear();
    Press(Qt::RightButton, 100);
    EXPECT_EQ(Item().SelectionEnd, end);
    EXPECT_EQ(events, std::vector<std::string>{"down/host/1/100"});
    // A stream without a play time but with subsongs.
    Markers({u"0", u"500"});
    Item().PlayTime = 0;
    EXPECT_THROW(comp->PanelMousePos2Bytes(100), std::domain_error);
    Press(Qt::LeftButton, 100);
    EXPECT_EQ(Item().SelectionStart, 0);
}

TEST_F(InteractionTest, ColumnsOffThePanelMapInsideTheStream) {
    EXPECT_EQ(comp->PanelMousePos2Bytes(0), 0);
    EXPECT_EQ(comp->PanelMousePos2Bytes(0xFFFFFFFFu), L());  // huge unsigned column
    EXPECT_EQ(InteractionTestPeer::Map(*comp, -40), 0);     // left of the panel
    EXPECT_EQ(InteractionTestPeer::Map(*comp, W() * 3), L());
    // Zoomed in at the far end of the scroll bar: the view begins at L * P / M.
    Item().Zoom = 2.0;
    comp->SetActiveIndex(0);
    comp->ScrollBarSample->setValue(600);
    EXPECT_EQ(comp->PanelMousePos2Bytes(0), L() / 2);
    EXPECT_EQ(comp->PanelMousePos2Bytes(W() / 2), At(W() / 2));
    // Without an active stream nothing maps.
    comp->SetActiveIndex(-1);
    EXPECT_EQ(comp->PanelMousePos2Bytes(100), 0);
}

TEST_F(InteractionTest, WheelZoomsAndTheScrollBarFollows) {
    // Down at Zoom 1.0 stays at 1.0; the event comes after the zoom, from the parent.
    Wheel(comp->PanelSample, -120);
    EXPECT_EQ(Item().Zoom, 1.0);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 600);
    EXPECT_EQ(comp->ScrollBarSample->value(), 0);
    EXPECT_EQ(Item().Gfx_Pos, 300);
    Wheel(comp->PanelSample, 120);
    EXPECT_DOUBLE_EQ(Item().Zoom, 1.15);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 690);
    EXPECT_EQ(events, (std::vector<std::string>{"wheel/host/-120/1000", "wheel/host/120/1150"}));
    Wheel(comp->PanelSample, -120);
    EXPECT_EQ(Item().Zoom, 1.0);  // 0.9775 is below 1.0
    // The window keeps its relative place when the zoom changes.
    Item().Zoom = 2.0;
    comp->SetActiveIndex(0);
    comp->ScrollBarSample->setValue(300);
    EXPECT_EQ(Item().Gfx_Pos, 600);
    Wheel(comp->ScrollBarSample, 120);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 1380);
    EXPECT_EQ(comp->ScrollBarSample->value(), 345);
    EXPECT_EQ(Item().Gfx_Pos, 645);
    // The component's own wheel handler asks the host first and zooms as it says.
    events.clear();
    comp->SetOnMouseWheel([this](QObject* s, int16_t& delta) {
        Log("wheel", s, delta, int(std::lround(Item().Zoom * 1000)));
        delta = -delta;
    });
    Wheel(comp, 120);
    EXPECT_DOUBLE_EQ(Item().Zoom, 2.3 * 0.85);  // in and out: 0.9775 of the start, not the start
    EXPECT_EQ(events, std::vector<std::string>{"wheel/comp/120/2300"});
    // A zero delta zooms in.
    comp->SetOnMouseWheel([](QObject*, int16_t& delta) { delta = 0; });
    Wheel(comp, -120);
    EXPECT_DOUBLE_EQ(Item().Zoom, 2.3 * 0.85 * 1.15);
    // Sideways wheels and AllowWheelZoom off zoom nothing.
    const double z = Item().Zoom;
    Wheel(comp->PanelSample, 0, QPoint(120, 0));
    comp->SetAllowWheelZoom(false);
    Wheel(comp->PanelSample, 120);
    Wheel(comp->ScrollBarSample, 120);
    EXPECT_EQ(Item().Zoom, z);
}

TEST_F(InteractionTest, ScrollBarKeepsItsPageInsideItsRange) {
    Item().Zoom = 2.0;
    comp->SetActiveIndex(0);
    comp->ScrollBarSample->setValue(1000);  // past Max - PageSize
    EXPECT_EQ(comp->ScrollBarSample->value(), 600);
    EXPECT_EQ(Item().Gfx_Pos, 900);
    // The scroll bar's own keys: arrows by a column, page keys by ten, Home and End.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Left, 599}, {Qt::Key_Up, 598},      {Qt::Key_Right, 599},
                                            {Qt::Key_Down, 600}, {Qt::Key_Right, 600},   {Qt::Key_PageUp, 590},
                                            {Qt::Key_PageDown, 600}, {Qt::Key_Home, 0}, {Qt::Key_End, 600}};
    for (const auto& [key, value] : keys) {
        QTest::keyClick(comp->ScrollBarSample, key);
        EXPECT_EQ(comp->ScrollBarSample->value(), value) << key;
        EXPECT_EQ(Item().Gfx_Pos, value + 300) << key;
    }
}

// The thumb shows the visible share of the waveform: the whole groove before any zoom, the
// first or the last half at zoom 2 (read back from the drawn bar, a row through its middle).
TEST_F(InteractionTest, ScrollBarThumbCoversTheVisiblePart) {
    TSampleScrollBar& bar = *comp->ScrollBarSample;
    bar.resize(400, bar.height());
    const auto shades = [&bar](const char* shot) {
        const QImage image = bar.grab().toImage();
        image.save(shot);
        const int y = image.height() / 2;
        return std::pair{image.pixel(image.width() / 4, y), image.pixel(image.width() * 3 / 4, y)};
    };
    const auto [wholeLeft, wholeRight] = shades("scrollbar_zoom1.png");
    EXPECT_EQ(wholeLeft, wholeRight);
    Item().Zoom = 2.0;
    comp->SetActiveIndex(0);
    const auto [startLeft, startRight] = shades("scrollbar_zoom2_start.png");
    EXPECT_EQ(startLeft, wholeLeft);
    EXPECT_NE(startRight, wholeLeft);
    bar.setValue(bar.maximum());  // clamped to the last page
    EXPECT_EQ(bar.value(), 600);
    EXPECT_EQ(Item().Gfx_Pos, 900);
    const auto [endLeft, endRight] = shades("scrollbar_zoom2_end.png");
    EXPECT_EQ(endLeft, startRight);
    EXPECT_EQ(endRight, wholeLeft);
}

TEST_F(InteractionTest, ZoomToTheSelectionAndBack) {
    // The whole stream selected: nothing to do.
    comp->Zoom();
    EXPECT_EQ(Item().Zoom, 1.0);
    // A selection of zero length fails before anything changes.
    Item().SelectionStart = Item().SelectionEnd = L() / 3;
    EXPECT_THROW(comp->Zoom(), std::domain_error);
    EXPECT_EQ(Item().Zoom, 1.0);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 600);
    // A quarter of the stream, from a quarter on.
    Item().SelectionStart = L() / 4;
    Item().SelectionEnd = L() / 2;
    comp->Zoom();
    EXPECT_DOUBLE_EQ(Item().Zoom, 4.0);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 2400);
    EXPECT_EQ(comp->ScrollBarSample->value(), 600);
    EXPECT_EQ(Item().Gfx_Pos, 900);
    // Back to the whole stream; then nothing more to do.
    comp->ShowAll();
    EXPECT_EQ(Item().Zoom, 1.0);
    EXPECT_EQ(comp->ScrollBarSample->value(), 0);
    EXPECT_EQ(comp->ScrollBarSample->maximum(), 600);
    EXPECT_EQ(Item().Gfx_Pos, 300);
    // Animated, the last frame equals the direct result.
    comp->SetSampleAnim(true);
    comp->Zoom();
    EXPECT_DOUBLE_EQ(Item().Zoom, 4.0);
    EXPECT_EQ(comp->ScrollBarSample->value(), 600);
    comp->ShowAll();
    EXPECT_EQ(Item().Zoom, 1.0);
    EXPECT_EQ(comp->ScrollBarSample->value(), 0);
    comp->ShowAll();
    // SelectAll selects without an event.
    events.clear();
    comp->SelectAll();
    EXPECT_EQ(Item().SelectionStart, 0);
    EXPECT_EQ(Item().SelectionEnd, L());
    EXPECT_TRUE(events.empty());
}

TEST_F(InteractionTest, PressedSelectionIsDrawn) {
    if (!Item().g_pd3dDevice) GTEST_SKIP() << "no device on this display";
    comp->SetShowCursor(false);
    comp->SetSampleFFT(false);
    Item().StartupAnim = false;  // drawn flat at once
    Press(Qt::RightButton, W() * 3 / 4);
    Press(Qt::LeftButton, W() / 4);
    Item().g_pd3dDevice->SetFrameCapture(true);
    comp->Render();
    const QImage frame = Item().g_pd3dDevice->LastPresentedFrame();
    ASSERT_FALSE(frame.isNull());
    frame.save("interaction_selection.png");
    // The band tints the selected columns only (a row near the top, above the waveform).
    const int row = 5;
    const QRgb inside = frame.pixel(frame.width() / 2, row), outside = frame.pixel(frame.width() / 8, row);
    EXPECT_NE(inside, outside);
    EXPECT_EQ(frame.pixel(frame.width() * 7 / 8, row), outside);
    EXPECT_EQ(frame.pixel(frame.width() * 3 / 8, row), inside);
}

TEST_F(InteractionTest, AnimatedZoomRendersTwentyFramesAndShowAllNine) {
    if (!comp->g_pD3D) GTEST_SKIP() << "no device on this display";
    int frames = 0;
    comp->SetBeforeD3DRender([&](QObject*, uint32_t) { ++frames; });
    comp->SetSampleAnim(true);
    Item().SelectionStart = L() / 4;
    Item().SelectionEnd = L() / 2;
    comp->Zoom();
    EXPECT_EQ(frames, 20);
    EXPECT_DOUBLE_EQ(Item().Zoom, 4.0);
    frames = 0;
    comp->ShowAll();
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(Item().Zoom, 1.0);
}

TEST_F(InteractionTest, ZoomStaysWithinTheScrollBarsRange) {
    Item().SelectionStart = 1000;
    Item().SelectionEnd = 1001;
    Item().Length = int64_t{1} << 40;  // a selection of one byte in a very long stream
    comp->Zoom();
    EXPECT_DOUBLE_EQ(Item().Zoom, kMaxZoom);
    EXPECT_GT(comp->ScrollBarSample->maximum(), 2'000'000'000);
    Wheel(comp->PanelSample, 120);
    EXPECT_DOUBLE_EQ(Item().Zoom, kMaxZoom);
    EXPECT_GE(comp->ScrollBarSample->value(), 0);
}

TEST_F(InteractionTest, AmplitudeKeysAndTheHostsKeyCodes) {
    std::vector<uint16_t> codes;
    comp->SetOnKeyDown([&](QObject* sender, uint16_t& code) {
        EXPECT_EQ(sender, host.get());
        codes.push_back(code);
    });
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x6B, 0x6D}));
    EXPECT_EQ(comp->SampleAmplitude(), 1.0f);  // off by default
    comp->SetAllowAmplitudeChangeWithKey(true);
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(comp->SampleAmplitude(), 1.2f);
    EXPECT_FLOAT_EQ(Item().SampleAmplitude, 1.2f);
    for (int i = 0; i < 7; ++i) QTest::keyClick(comp->ScrollBarSample, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_NEAR(comp->SampleAmplitude(), -0.2f, 1e-5);  // no bound
    // The main block's plus is another key.
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Plus);
    EXPECT_EQ(codes.back(), 0xBB);
    EXPECT_NEAR(comp->SampleAmplitude(), -0.2f, 1e-5);
    // A handler that changes the key changes what the scroll bar does with it.
    Item().Zoom = 2.0;
    comp->SetActiveIndex(0);
    comp->ScrollBarSample->setValue(300);
    comp->SetOnKeyDown([](QObject*, uint16_t& code) {
        if (code == 0x27) code = 0x25;  // right becomes left
    });
    QTest::keyClick(comp->ScrollBarSample, Qt::Key_Right);
    EXPECT_EQ(comp->ScrollBarSample->value(), 299);
}

TEST_F(InteractionTest, ThePictureOnlyForwardsEvents) {
    comp->SetPanel3DPictureVisible(true);
    TSamplePicture* picture = comp->PanelSample->FPicture;
    const int64_t start = Item().SelectionStart, end = Item().SelectionEnd;
    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mousePress(picture, Qt::RightButton, {}, QPoint(31, 5));
    QTest::mouseRelease(picture, Qt::RightButton, {}, QPoint(31, 5));
    QTest::mousePress(picture, Qt::MiddleButton, {}, QPoint(32, 5));
    QTest::mouseRelease(picture, Qt::MiddleButton, {}, QPoint(32, 5));
    Wheel(picture, 120);
    QMouseEvent move(QEvent::MouseMove, QPointF(33, 5), picture->mapToGlobal(QPointF(33, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
    EXPECT_EQ(events, (std::vector<std::string>{"down/comp/0/30", "up/comp/0/30", "down/panel/1/31", "up/panel/1/31",
                                                "down/panel/2/32", "wheel/panel/120/1000", "move/comp/-1/33"}));
    EXPECT_EQ(Item().SelectionStart, start);
    EXPECT_EQ(Item().SelectionEnd, end);
    EXPECT_EQ(Item().Zoom, 1.0);
    EXPECT_EQ(audio::ChannelIsActive(Item().Channel), audio::AUDIO_ACTIVE_STOPPED);
}

TEST_F(InteractionTest, MoveWithoutADeviceOnlyRaisesItsEvent) {
    comp->g_pD3D.reset();  // as before the first device (the slot keeps its own)
    Press(Qt::LeftButton, 10);
    const int64_t start = Item().SelectionStart;
    events.clear();
    QTest::mouseMove(comp->PanelSample, QPoint(200, 20));
    EXPECT_EQ(Item().SelectionStart, start);
    EXPECT_EQ(events, std::vector<std::string>{"move/host/-1/200"});
    EXPECT_TRUE(comp->ScrollBarSample->hasFocus());
    // Leaving the panel clears the pointer state.
    InteractionTestPeer::SetActiveFrame(*comp, 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(comp->PanelSample, &leave);
    EXPECT_FALSE(comp->PanelSample->dMouseButtonLeft);
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), -1);
}

TEST_F(InteractionTest, DragsMoveTheSelectionEndsInsideTheStream) {
    WithDevice();
    Press(Qt::LeftButton, 100);
    events.clear();
    Move(150, Qt::LeftButton);
    EXPECT_TRUE(comp->PanelSample->dMovingSelection);
    EXPECT_EQ(Item().SelectionStart, std::llround(double(static_cast<float>(At(150)))));
    EXPECT_EQ(events, (std::vector<std::string>{"selection/comp/0/0", "move/host/-1/150"}));
    // Dragged off the panel's left side: the start stops at 0.
    Move(-60, Qt::LeftButton);
    EXPECT_EQ(Item().SelectionStart, 0);
    Release(Qt::LeftButton, 10);
    EXPECT_FALSE(comp->PanelSample->dMovingSelection);
    // The right button drags the end, off the right side to the stream's end; the selection-end
    // synchronisation stays where the press put it.
    Press(Qt::RightButton, 300);
    const uint32_t sync = Item().SyncSelEnd;
    Move(W() + 80, Qt::RightButton);
    EXPECT_EQ(Item().SelectionEnd, L());
    EXPECT_EQ(Item().SyncSelEnd, sync);
    // Behind the start, the end stops at the start (and the left button likewise at the end).
    Item().SelectionStart = At(200);
    Move(50, Qt::RightButton);
    EXPECT_EQ(Item().SelectionEnd, Item().SelectionStart);
    Release(Qt::RightButton, 50);
    Press(Qt::RightButton, 400);
    Release(Qt::RightButton, 400);
    Press(Qt::LeftButton, 300);
    Move(W() - 1, Qt::LeftButton);
    EXPECT_EQ(Item().SelectionStart, Item().SelectionEnd);
    EXPECT_LE(Item().SelectionStart, Item().SelectionEnd);
}

TEST_F(InteractionTest, MarkerDragsStayBetweenTheirNeighbours) {
    WithDevice();
    Markers({MsAt(0), MsAt(200), MsAt(400)});
    const std::u16string second = Item().Subsongs->Seeks.Strings(1);
    // The first marker does not move.
    Press(Qt::LeftButton, 0);
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), 0);
    Move(100, Qt::LeftButton);
    EXPECT_EQ(Item().Subsongs->Seeks.Strings(0), MsAt(0));
    Release(Qt::LeftButton, 100);
    // The second moves between the first and the third.
    Press(Qt::LeftButton, 200);
    ASSERT_EQ(InteractionTestPeer::ActiveFrame(*comp), 1);
    const int64_t start = Item().SelectionStart;
    // The first step stays within the marker's 3 pixels; from then on the drag holds it.
    Move(201, Qt::LeftButton);
    EXPECT_TRUE(comp->PanelSample->dMovingSeek);
    events.clear();
    Move(300, Qt::LeftButton);
    const auto msOf = [&](int x) {
        const double p = static_cast<float>(At(x));
        return U16(std::to_string(std::llround(std::nearbyint(p / double(L()) * double(Item().PlayTime)))));
    };
    EXPECT_EQ(Item().Subsongs->Seeks.Strings(1), msOf(300));
    EXPECT_EQ(events, (std::vector<std::string>{"subsong/comp/1/0", "move/host/-1/300"}));
    EXPECT_EQ(msOf(201) == msOf(300), false);
    EXPECT_EQ(Item().SelectionStart, start);  // a marker drag leaves the selection alone
    // Onto or past a neighbour: refused, the marker stays (the drag keeps marker 1 even though
    // the pointer passes the third).
    Move(401, Qt::LeftButton);
    EXPECT_EQ(Item().Subsongs->Seeks.Strings(1), msOf(300));
    Move(0, Qt::LeftButton);
    EXPECT_EQ(Item().Subsongs->Seeks.Strings(1), msOf(300));
    EXPECT_EQ(InteractionTestPeer::ActiveFrame(*comp), 1);
    Release(Qt::LeftButton, 0);
    // The last marker goes up to just before the end, not onto it.
    Press(Qt::LeftButton, 400);
    ASSERT_EQ(InteractionTestPeer::ActiveFrame(*comp), 2);
    Move(401, Qt::LeftButton);
    Move(W() - 1, Qt::LeftButton);
    EXPECT_EQ(Item().Subsongs->Seeks.Strings(2), msOf(W() - 1));
    Move(W() + 50, Qt::LeftButton);  // clamped to the end: refused
    EXPECT_EQ(Item().Subsongs->Seeks.Strings(2), msOf(W() - 1));
    EXPECT_LT(StrToInt(Item().Subsongs->Seeks.Strings(2)), Item().PlayTime);
    EXPECT_NE(second, u"");
}

TEST_F(InteractionTest, MiddlePressPlaysFromThePointerToTheSelectionEnd) {
    Capture played(8.0);
    Item().SelectionEnd = At(W() / 2) / 2 * 2;
    comp->SetSelectionRepeat(1);
    Item().SelectionStart = 4;
    Press(Qt::MiddleButton, W() / 4);
    EXPECT_EQ(events.front(), "down/host/2/" + std::to_string(W() / 4));
    ASSERT_TRUE(WaitFor([&] { return Item().Playing == plPaused; }));
    const std::vector<float> samples = played.Samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(FrameOf(samples.front()), int(At(W() / 4) / 2 % 30000));
    EXPECT_EQ(samples.size(), size_t((Item().SelectionEnd - At(W() / 4) / 2 * 2) / 2));
    // AllowQuickPlay off: the middle button plays nothing.
    comp->SetAllowQuickPlay(false);
    ASSERT_TRUE(comp->StopStream(0));
    Press(Qt::MiddleButton, 10);
    EXPECT_EQ(audio::ChannelIsActive(Item().Channel), audio::AUDIO_ACTIVE_STOPPED);
}

}  // namespace
