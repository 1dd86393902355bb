// SPDX-License-Identifier: LGPL-2.1-or-later
// The display's 3D device layer over OpenGL 3.3 core (Qt's OpenGL classes).
//
// It offers what the waveform scene draws with, in the terms of the original 3D interface:
//  - RenderSystem: the object shared by every device of the process (reference counted through
//    std::shared_ptr; a device keeps its system alive);
//  - Device: one OpenGL context bound to a drawing surface (a QWindow of OpenGL type); clear to a
//    colour, begin and end a frame, present (swap the buffers at once);
//  - VertexBuffer: a buffer of 16-byte vertices (x, y, z as float, colour 0xAARRGGBB), filled once;
//  - line lists and triangle lists, world / view / projection transforms in the row-vector order
//    (v' = v * World * View * Projection), and the render states the scene sets;
//  - beyond the original interface, BarTexture and DrawBarPlane: a row of bars drawn as one plane
//    whose pixels each find their bar (the start-up turn of a long waveform).
// Everything runs on the GUI thread. No call throws; failures are reported by the result. Tests
// reach the failure paths through the switches of render/RenderTesting.h.
#pragma once

#include "render/Matrix.h"

#include <QImage>
#include <QOpenGLBuffer>
#include <QPointer>
#include <QSurfaceFormat>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>


namespace quavex::render {

// The vertex of every buffer: position and a diffuse colour 0xAARRGGBB (format code 0x42).
struct Vertex {
    float x = 0, y = 0, z = 0;
    uint32_t color = 0;
};
static_assert(sizeof(Vertex) == 16, "the vertex is 16 bytes");

constexpr uint32_t FVF_XYZ = 0x002;
constexpr uint32_t FVF_DIFFUSE = 0x040;
constexpr uint32_t FVF_XYZ_DIFFUSE = FVF_XYZ | FVF_DIFFUSE;  // 0x42, the only format offered

// Primitive types (values of the original interface).
enum class PrimitiveType : uint32_t { LineList = 2, TriangleList = 4 };

// Transform slots.
enum class TransformState : uint32_t { View = 2, Projection = 3, World = 256 };

// Render states the scene sets (numbers of the original interface).
enum class RenderState : uint32_t {
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    Lighting = 137,
    MultisampleAntialias = 161,
    BlendOp = 171,
    AntialiasedLineEnable = 176,
};

// Values of CullMode.
constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
// Values of SrcBlend / DestBlend.
constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
                   BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7,
                   BLEND_INVDESTALPHA = 8, BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10;
// Values of BlendOp.
constexpr uint32_t BLENDOP_ADD = 1;

// Vertex processing asked of a device. OpenGL makes no such difference: every mode gives the
// same device; the value is kept and reported.
enum class VertexProcessing : uint32_t { Software = 0x20, Hardware = 0x40, Mixed = 0x80 };

class Device;
class VertexBuffer;
class BarTexture;

class RenderSystem : public std::enable_shared_from_this<RenderSystem> {
public:
    // The shared object; nothing when there is no GUI application or OpenGL 3.3 cannot be had.
    static std::shared_ptr<RenderSystem> Create();
    // The surface format every drawing surface and context uses: OpenGL 3.3 core, double
    // buffered, no depth, stencil or multisample buffers, no vertical sync wait.
    static QSurfaceFormat SurfaceFormat();

    // A device drawing into surface (which must be of OpenGL surface type). The surface's
    // native window is created when it does not exist yet. Nothing on failure.
    std::shared_ptr<Device> CreateDevice(QWindow* surface, VertexProcessing mode);

    // Number of devices of this system that are alive.
    int DeviceCount() const { return devices_; }

    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;
    ~RenderSystem();

private:
    RenderSystem() = default;
    friend class Device;
    int devices_ = 0;
};

struct GLState;  // the OpenGL objects of one device (context, shader program, vertex array)

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Clears the whole surface to colour (0xAARRGGBB). False when the device cannot draw.
    bool Clear(uint32_t color);
    bool BeginScene();
    bool EndScene();
    // Shows the frame at once (swaps the buffers). False when the device cannot draw.
    bool Present();

    // A buffer of vertexCount vertices, or nothing.
    std::shared_ptr<VertexBuffer> CreateVertexBuffer(uint32_t vertexCount);

    // The heights of a row of bars (bar i spans x i ... i + 1 and y -bottom[i] ... top[i]) as a
    // texture, or nothing (no bars, top and bottom of different lengths, more bars than the
    // renderer's textures hold, no program to draw them with).
    std::shared_ptr<BarTexture> CreateBarTexture(std::span<const float> top, std::span<const float> bottom);
    // Draws the rectangle x0 ... x1, y0 ... y1 of the plane z 0 under the current transforms and
    // blend states, each pixel in the colour the bars give the point of the plane under its
    // centre: where that point lies on bar i, the colour of the bar's face there (up at its top,
    // down at its bottom, linear between), else nothing. The picture is that of the bars drawn as
    // triangles, but the pixel's bar is decided from the exact point under its centre rather than
    // from the renderer's rounded edges. False when nothing could be drawn.
    bool DrawBarPlane(const BarTexture& bars, float x0, float x1, float y0, float y1, uint32_t up, uint32_t down);

    // Only format 0x42 is offered; false for any other.
    bool SetFVF(uint32_t fvf);
    void SetStreamSource(std::shared_ptr<VertexBuffer> buffer);
    // Draws primitiveCount lines or triangles from the bound buffer, starting at startVertex.
    // False when the buffer does not hold them (nothing is drawn then).
    bool DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);

    void SetTransform(TransformState state, const D3DMATRIX& matrix);
    D3DMATRIX GetTransform(TransformState state) const;
    void SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const;
    // Every render state's value, in a fixed order.
    std::span<const uint32_t> RenderStates() const { return states_; }

    VertexProcessing Processing() const { return processing_; }
    QWindow* Surface() const { return surface_; }
    // The surface's size in pixels (none once the surface is gone).
    QSize PixelSize() const;
    std::shared_ptr<RenderSystem> System() const { return system_; }

    // Test support: keep a copy of each presented frame (read back before the swap).
    void SetFrameCapture(bool on) { capture_ = on; }
    const QImage& LastPresentedFrame() const { return lastFrame_; }
    // Number of frames presented so far.
    uint64_t PresentCount() const { return presents_; }

    // An offscreen picture of the surface's size and format, so that a frame can draw a costly
    // part once and show it again in later frames; key describes everything that part is drawn
    // from. ShowLayer copies the kept picture onto the surface when it was kept under an equal
    // key at the surface's current size, and is false otherwise (the caller then draws the part
    // itself). KeepLayer copies what the surface holds now into the picture. Keeping costs more
    // than drawing once, so KeepLayer keeps only a key that repeats: one that the ShowLayer
    // before it was also asked for in the frame before.
    bool ShowLayer(std::span<const unsigned char> key);
    void KeepLayer(std::vector<unsigned char> key);
    // Off: nothing is kept, so every frame is drawn whole (for comparing the two ways).
    void SetLayersEnabled(bool on) { layersEnabled_ = on; }
    bool LayersEnabled() const { return layersEnabled_; }

private:
    friend class RenderSystem;
    friend class VertexBuffer;
    // state: a context kept from an earlier device on surface, or nothing for a new one.
    Device(std::shared_ptr<RenderSystem> system, QWindow* surface, VertexProcessing mode,
           std::shared_ptr<GLState> state);
    bool MakeCurrent();
    void SetupDefaults();
    void ApplyState(RenderState state, uint32_t value);
    void SetViewport();
    QImage ReadBackBuffer();
    // Gives the kept picture's buffer size (allocating it the first time); false when it cannot
    // be drawn into.
    bool FitLayer(QSize size);
    // Copies the size x size corner from the surface into the kept picture (toLayer) or back.
    void CopyPicture(bool toLayer, QSize size);
    // Makes the renderer compile both copies now (a new context pays for them once).
    void CompileCopies();

    std::shared_ptr<RenderSystem> system_;
    std::shared_ptr<GLState> gl_;
    QPointer<QWindow> surface_;
    VertexProcessing processing_;
    std::shared_ptr<VertexBuffer> stream_;
    D3DMATRIX world_{1.0f}, view_{1.0f}, projection_{1.0f};
    // Render state values indexed by a small table (see Device.cpp).
    uint32_t states_[10] = {};
    bool inScene_ = false;
    bool capture_ = false;
    bool layersEnabled_ = true;
    std::vector<unsigned char> layerKey_;
    std::vector<unsigned char> askedKey_;  // the key ShowLayer was last asked for
    bool keyRepeated_ = false;             // ... and the one before was the same
    QImage lastFrame_;
    uint64_t presents_ = 0;
};

class BarTexture {
public:
    ~BarTexture();
    BarTexture(const BarTexture&) = delete;
    BarTexture& operator=(const BarTexture&) = delete;

    size_t Bars() const { return bars_; }
    // Unique to this texture, for telling whether a picture drawn from it is still the same.
    uint64_t Stamp() const { return stamp_; }

private:
    friend class Device;
    BarTexture(std::shared_ptr<GLState> gl, unsigned name, size_t bars, int rowWidth);
    std::shared_ptr<GLState> gl_;
    unsigned name_ = 0;  // the OpenGL texture (freed before gl_, the context it lives in)
    size_t bars_ = 0;
    int rowWidth_ = 0;  // bars a texture row holds
    uint64_t stamp_ = 0;
};

class VertexBuffer {
public:
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    uint32_t VertexCount() const { return count_; }
    // Copies vertices into the buffer from its start (the lock of the whole buffer, the copy and
    // the unlock). False when they do not fit or the device is gone.
    bool Fill(std::span<const Vertex> vertices);

    // What the buffer holds, for telling whether a picture drawn from it is still the same: two
    // tokens are equal only when the vertices are. Small buffers are compared vertex by vertex
    // (so that one built anew with the same vertices compares equal); a large one by a stamp
    // unique to each fill.
    struct Contents {
        uint64_t stamp = 0;
        std::vector<Vertex> vertices;
        bool operator==(const Contents& other) const;
    };
    Contents ContentsToken() const;

private:
    friend class Device;
    VertexBuffer(std::shared_ptr<GLState> gl, uint32_t count, QOpenGLBuffer buffer);
    std::shared_ptr<GLState> gl_;
    uint32_t count_ = 0;
    QOpenGLBuffer buffer_;  // the OpenGL buffer object (freed before gl_, the context it lives in)
    uint64_t stamp_ = 0;   // unique to the last fill of a large buffer
    std::vector<Vertex> shadow_;  // the vertices of a small buffer
};

}  // namespace quavex::render
