// SPDX-License-Identifier: LGPL-2.1-or-later
// The display's device layer on a real X server (xvfb) with Mesa's software renderer: what is
// drawn is read back from the presented frame and from the screen.
#include "ComponentFixture.h"
#include "render/Render.h"
#include "render/RenderTesting.h"
#include "render/Surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace quavex;
using namespace quavex::render;

namespace {

int Red(QRgb c) { return qRed(c); }

// A top-level window with a panel that holds the drawing surface, at the demo's panel size.
class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quavextest::App();
        top.resize(683, 273);
        panel = new Recorder(&top);
        panel->setGeometry(0, 0, 683, 263);
        surface = EmbedSurface(panel);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        surface.container->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return surface.window->isExposed(); }, 10000));
        system = RenderSystem::Create();
        ASSERT_TRUE(system);
        device = system->CreateDevice(surface.window, VertexProcessing::Hardware);
        ASSERT_TRUE(device);
        device->SetFrameCapture(true);
        device->SetRenderState(RenderState::CullMode, CULL_NONE);
        device->SetTransform(TransformState::View, MatrixLookAtLH({300, 0, -723}, {300, 0, 0}, {0, 1, 0}));
        device->SetTransform(TransformState::Projection,
                             MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 1.0f, 1.0f, 50000.0f));
    }
    void TearDown() override { SetFaults({}); }

    std::shared_ptr<VertexBuffer> Buffer(const std::vector<Vertex>& v)
    {
        auto b = device->CreateVertexBuffer(static_cast<uint32_t>(v.size()));
        EXPECT_TRUE(b && b->Fill(v));
        return b;
    }

    struct Recorder : QWidget {
        using QWidget::QWidget;
        std::vector<std::pair<QEvent::Type, QPoint>> events;
        void mousePressEvent(QMouseEvent* e) override { events.emplace_back(e->type(), e->position().toPoint()); }
        void mouseReleaseEvent(QMouseEvent* e) override { events.emplace_back(e->type(), e->position().toPoint()); }
        void mouseMoveEvent(QMouseEvent* e) override { events.emplace_back(e->type(), e->position().toPoint()); }
        void wheelEvent(QWheelEvent* e) override { events.emplace_back(e->type(), e->position().toPoint()); }
        void keyPressEvent(QKeyEvent* e) override { events.emplace_back(e->type(), QPoint(e->key(), 0)); }
    };

    QApplication& app = quavextest::App();  // before any widget
    QWidget top;
    Recorder* panel = nullptr;
    EmbeddedSurface surface;
    std::shared_ptr<RenderSystem> system;
    std::shared_ptr<Device> device;
};

TEST(MatrixTest, RowVectorConventionOfTheOriginal)
{
    const glm::vec4 p(1.0f, 2.0f, 3.0f, 1.0f);
    // A translation sits in the fourth row and moves a row vector.
    const D3DMATRIX t = MatrixTranslation(10, 20, 30);
    EXPECT_FLOAT_EQ(t[0][3], 10.0f);  // element _41
    const glm::vec4 moved = p * t;
    EXPECT_FLOAT_EQ(moved.x, 11.0f);
    EXPECT_FLOAT_EQ(moved.z, 33.0f);
    // Rotation about X: (0, 1, 0) turns towards +z, as a row vector times the matrix.
    const glm::vec4 r = glm::vec4(0, 1, 0, 1) * MatrixRotationX(std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(r.y, 0.0f, 1e-6);
    EXPECT_NEAR(r.z, 1.0f, 1e-6);
    // Multiply(a, b) applies a first: scale then translate.
    const glm::vec4 st = p * MatrixMultiply(MatrixScaling(2, 2, 2), t);
    EXPECT_FLOAT_EQ(st.x, 12.0f);
    const glm::vec4 ts = p * MatrixMultiply(t, MatrixScaling(2, 2, 2));
    EXPECT_FLOAT_EQ(ts.x, 22.0f);
}

TEST_F(RenderDeviceTest, DrawsTrianglesAndBlendedLinesWhereTheCameraPutsThem)
{
    // Green triangle x 0..300, y -100..100; a half-transparent white line at y 0 over it.
    auto tri = Buffer({{0, 100, 0, 0xFF00FF00}, {0, -100, 0, 0xFF00FF00}, {300, -100, 0, 0xFF00FF00},
                       {0, 0, -1, 0x88FFFFFF}, {600, 0, -1, 0x88FFFFFF}});
    ASSERT_TRUE(device->Clear(0xFF000080));
    ASSERT_TRUE(device->BeginScene());
    EXPECT_TRUE(device->SetFVF(FVF_XYZ_DIFFUSE));
    EXPECT_FALSE(device->SetFVF(0x142));
    device->SetStreamSource(tri);
    EXPECT_TRUE(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::DestBlend, BLEND_SRCCOLOR);
    device->SetRenderState(RenderState::SrcBlend, BLEND_SRCALPHA);
    EXPECT_TRUE(device->DrawPrimitive(PrimitiveType::LineList, 3, 1));
    EXPECT_FALSE(device->DrawPrimitive(PrimitiveType::LineList, 4, 1));  // past the buffer's end
    ASSERT_TRUE(device->EndScene());
    ASSERT_TRUE(device->Present());
    const QImage frame = device->LastPresentedFrame();
    ASSERT_EQ(frame.size(), QSize(683, 263));
    frame.save("render_device_triangle.png");

    // x 0..600 spans the width: x 300 is the middle column; y 100 is 100/299.5 of the half height.
    EXPECT_EQ(frame.pixel(5, 110), qRgb(0, 255, 0));
    EXPECT_EQ(frame.pixel(5, 60), qRgb(0, 0, 128));     // above the triangle
    EXPECT_EQ(frame.pixel(400, 160), qRgb(0, 0, 128));  // right of its slanted edge
    EXPECT_EQ(frame.pixel(320, 172), qRgb(0, 255, 0));  // its slanted edge ends at x 300, column 341
    EXPECT_EQ(frame.pixel(350, 172), qRgb(0, 0, 128));
    // The line: white x 0.533 + the destination x the source colour (white) over green and blue.
    EXPECT_EQ(frame.pixel(5, 131), qRgb(0x88, 0xFF, 0x88));
    EXPECT_EQ(frame.pixel(600, 131), qRgb(0x88, 0x88, 0xFF));

    // What was presented is what the screen shows.
    QTest::qWait(50);
    const QImage screen = top.screen()->grabWindow(top.winId()).toImage();
    EXPECT_EQ(screen.pixel(5, 110), qRgb(0, 255, 0));
    EXPECT_EQ(screen.pixel(600, 131), qRgb(0x88, 0x88, 0xFF));
}

TEST_F(RenderDeviceTest, BlendFactorsOneSourceColourSourceAlphaDestinationColour)
{
    auto quad = Buffer({{0, 300, 0, 0x80FF8040}, {0, -300, 0, 0x80FF8040}, {600, -300, 0, 0x80FF8040},
                        {0, 300, 0, 0x80FF8040}, {600, 300, 0, 0x80FF8040}, {600, -300, 0, 0x80FF8040}});
    struct Case {
        uint32_t src, dst;
        int red;  // expected red over a background of red 0x40
    };
    // src colour (r 1.0, a 0.5) over dst r 0.25.
    const Case cases[] = {
        {BLEND_ONE, BLEND_ONE, 255},               // 1 + 0.25, saturated
        {BLEND_SRCALPHA, BLEND_ONE, 0xBF},         // 0.5 + 0.25
        {BLEND_SRCALPHA, BLEND_SRCCOLOR, 0xBF},    // 0.5 + 0.25 x 1
        {BLEND_DESTCOLOR, BLEND_DESTCOLOR, 0x50},  // 1 x 0.25 + 0.25 x 0.25
        {BLEND_DESTCOLOR, BLEND_SRCALPHA, 0x60},   // 1 x 0.25 + 0.25 x 0.5
    };
    for (const Case& c : cases) {
        device->Clear(0xFF400000);
        device->BeginScene();
        device->SetStreamSource(quad);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::BlendOp, BLENDOP_ADD);
        device->SetRenderState(RenderState::SrcBlend, c.src);
        device->SetRenderState(RenderState::DestBlend, c.dst);
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        device->EndScene();
        device->Present();
        EXPECT_NEAR(Red(device->LastPresentedFrame().pixel(300, 100)), c.red, 2) << c.src << " " << c.dst;
    }
    // Blending off writes the source as it stands.
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->Clear(0xFF400000);
    device->BeginScene();
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    device->EndScene();
    device->Present();
    EXPECT_EQ(device->LastPresentedFrame().pixel(300, 100), qRgb(0xFF, 0x80, 0x40));
}

TEST_F(RenderDeviceTest, FailuresAreReportedAndBuffersMayOutliveTheirDevice)
{
    auto buffer = Buffer({{0, 0, 0, 0xFFFFFFFF}, {1, 1, 0, 0xFFFFFFFF}});
    EXPECT_FALSE(buffer->Fill(std::vector<Vertex>(3)));  // larger than the buffer
    SetFaults({.clear = true});
    EXPECT_FALSE(device->Clear(0));
    SetFaults({.present = true});
    EXPECT_FALSE(device->Present());
    SetFaults({.createBuffer = true});
    EXPECT_FALSE(device->CreateVertexBuffer(6));
    SetFaults({.createDevice = true});
    EXPECT_FALSE(system->CreateDevice(surface.window, VertexProcessing::Software));
    SetFaults({.createSystem = true});
    EXPECT_FALSE(RenderSystem::Create());
    SetFaults({});
    EXPECT_FALSE(system->CreateDevice(nullptr, VertexProcessing::Software));
    EXPECT_EQ(system->DeviceCount(), 1);

    // A second device on the same surface draws independently; the first device goes before its
    // buffer (the slot releases the device first), which must not disturb the second.
    auto second = system->CreateDevice(surface.window, VertexProcessing::Mixed);
    ASSERT_TRUE(second);
    EXPECT_EQ(system->DeviceCount(), 2);
    device.reset();
    EXPECT_EQ(system->DeviceCount(), 1);
    buffer.reset();
    second->SetFrameCapture(true);
    ASSERT_TRUE(second->Clear(0xFF123456));
    ASSERT_TRUE(second->Present());
    EXPECT_EQ(second->LastPresentedFrame().pixel(10, 10), qRgb(0x12, 0x34, 0x56));
}

// A closed device's context serves the next device on its surface (a new context costs the
// renderer its shader compilations again), but nothing of the old device comes with it: not its
// kept picture, not its render states, and not while a buffer of the old device still uses it.
TEST_F(RenderDeviceTest, ANewDeviceTakesTheContextAClosedOneLeftWithNothingElseOfIt)
{
    const std::vector<unsigned char> key{1, 2, 3};
    const auto drawKept = [&](Device& d) {
        EXPECT_TRUE(d.Clear(0xFF204060));
        const bool shown = d.ShowLayer(key);
        if (!shown)
            d.KeepLayer(key);
        EXPECT_TRUE(d.Present());
        return shown;
    };
    // The same key three times: kept at the second frame, shown at the third.
    EXPECT_FALSE(drawKept(*device));
    EXPECT_FALSE(drawKept(*device));
    EXPECT_TRUE(drawKept(*device));
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::DestBlend, BLEND_ONE);
    device.reset();
    EXPECT_TRUE(KeepsSpareContext(surface.window));

    auto second = system->CreateDevice(surface.window, VertexProcessing::Hardware);
    ASSERT_TRUE(second);
    EXPECT_FALSE(KeepsSpareContext(surface.window));
    EXPECT_FALSE(second->ShowLayer(key));
    EXPECT_EQ(second->GetRenderState(RenderState::AlphaBlendEnable), 0u);
    // Blending off again: a green triangle over red stays pure green.
    second->SetFrameCapture(true);
    second->SetRenderState(RenderState::CullMode, CULL_NONE);
    second->SetTransform(TransformState::View, MatrixLookAtLH({300, 0, -723}, {300, 0, 0}, {0, 1, 0}));
    second->SetTransform(TransformState::Projection,
                         MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 1.0f, 1.0f, 50000.0f));
    auto tri = second->CreateVertexBuffer(3);
    ASSERT_TRUE(tri && tri->Fill(std::vector<Vertex>{
                           {0, 100, 0, 0x8000FF00}, {0, -100, 0, 0x8000FF00}, {300, -100, 0, 0x8000FF00}}));
    ASSERT_TRUE(second->Clear(0xFFFF0000));
    ASSERT_TRUE(second->BeginScene());
    second->SetStreamSource(tri);
    EXPECT_TRUE(second->DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
    ASSERT_TRUE(second->EndScene());
    ASSERT_TRUE(second->Present());
    EXPECT_EQ(second->LastPresentedFrame().pixel(5, 110), qRgb(0, 255, 0));

    // The buffer outlives its device: the next device gets a context of its own, where the
    // buffer is refused.
    second.reset();
    auto third = system->CreateDevice(surface.window, VertexProcessing::Hardware);
    ASSERT_TRUE(third);
    third->SetStreamSource(tri);
    EXPECT_FALSE(third->DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
    tri.reset();

    // A context kept for a surface goes with the surface (freed while its window exists).
    third.reset();
    EXPECT_TRUE(KeepsSpareContext(surface.window));
    delete surface.container;
    surface = {};
}

TEST_F(RenderDeviceTest, AShaderThatDoesNotCompileIsReportedWithTheCompilersLog)
{
    static std::vector<QString> messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages.push_back(text); });
    SetFaults({.compileShader = true});
    const std::shared_ptr<Device> broken = system->CreateDevice(surface.window, VertexProcessing::Hardware);
    SetFaults({});
    qInstallMessageHandler(previous);

    EXPECT_FALSE(broken);
    EXPECT_EQ(system->DeviceCount(), 1);
    // The device layer's report holds the compiler's log, which names what it could not resolve.
    const auto report = std::find_if(messages.begin(), messages.end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("Device layer: the shader program cannot be built:"));
    });
    ASSERT_NE(report, messages.end());
    EXPECT_TRUE(report->contains(QStringLiteral("undeclaredPosition"))) << report->toStdString();
}

TEST_F(RenderDeviceTest, SurfaceHandsPointerWheelAndKeysToThePanel)
{
    QTest::mousePress(surface.window, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(surface.window, QPoint(120, 60));
    QTest::mouseRelease(surface.window, Qt::LeftButton, {}, QPoint(120, 60));
    QWheelEvent wheel(QPointF(30, 40), surface.window->mapToGlobal(QPointF(30, 40)), {}, QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(surface.window, &wheel);
    QTest::keyClick(surface.window, Qt::Key_Space);
    const std::vector<std::pair<QEvent::Type, QPoint>> expected{
        {QEvent::MouseButtonPress, {100, 50}}, {QEvent::MouseMove, {120, 60}},
        {QEvent::MouseButtonRelease, {120, 60}}, {QEvent::Wheel, {30, 40}},
        {QEvent::KeyPress, {Qt::Key_Space, 0}}};
    EXPECT_EQ(panel->events, expected);
    // The surface covers the panel when the panel is resized.
    panel->resize(400, 200);
    EXPECT_EQ(surface.container->geometry(), QRect(0, 0, 400, 200));
}

}  // namespace
