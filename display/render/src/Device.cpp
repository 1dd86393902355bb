// SPDX-License-Identifier: LGPL-2.1-or-later
#include "GLState.h"
#include "SpareStates.h"
#include "render/Render.h"
#include "render/RenderTesting.h"

#include <QOpenGLFunctions_3_3_Core>

#include <array>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <utility>

namespace quavex::render {

namespace {

// The render states a device keeps, in the order of Device::states_, with the original
// interface's default values for a new device.
constexpr std::array<std::pair<RenderState, uint32_t>, 10> kStates{{
    {RenderState::AlphaTestEnable, 0},
    {RenderState::SrcBlend, BLEND_ONE},
    {RenderState::DestBlend, BLEND_ZERO},
    {RenderState::CullMode, CULL_CCW},
    {RenderState::DitherEnable, 0},
    {RenderState::AlphaBlendEnable, 0},
    {RenderState::Lighting, 1},
    {RenderState::MultisampleAntialias, 1},
    {RenderState::BlendOp, BLENDOP_ADD},
    {RenderState::AntialiasedLineEnable, 0},
}};

// Buffers up to this many vertices keep a copy of what they hold (the base line, the cursor,
// the selection, the subsong markers, the spectrum); the waveform's is larger.
constexpr uint32_t kShadowedVertices = 4096;

uint64_t NextStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

int StateIndex(RenderState state)
{
    for (size_t i = 0; i < kStates.size(); ++i)
        if (kStates[i].first == state)
            return static_cast<int>(i);
    return -1;
}

GLenum BlendFactor(uint32_t blend)
{
    switch (blend) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t op)
{
    switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

void Enable(QOpenGLFunctions_3_3_Core* f, GLenum cap, bool on)
{
    if (on)
        f->glEnable(cap);
    else
        f->glDisable(cap);
}

}  // namespace

Device::Device(std::shared_ptr<RenderSystem> system, QWindow* surface, VertexProcessing mode,
               std::shared_ptr<GLState> state)
    : system_(std::move(system)), gl_(state ? std::move(state) : std::make_shared<GLState>()), surface_(surface),
      processing_(mode)
{
    gl_->surface = surface;
    ++system_->devices_;
}

Device::~Device()
{
    stream_.reset();
    --system_->devices_;
    KeepSpareState(std::move(gl_));
}

bool Device::MakeCurrent() { return gl_->MakeCurrent(); }

void Device::SetupDefaults()
{
    for (size_t i = 0; i < kStates.size(); ++i) {
        states_[i] = kStates[i].second;
        ApplyState(kStates[i].first, kStates[i].second);
    }
    gl_->program->bind();
    gl_->vertexArray->bind();
    gl_->program->enableAttributeArray(0);
    gl_->program->enableAttributeArray(1);
}

void Device::ApplyState(RenderState state, uint32_t value)
{
    QOpenGLFunctions_3_3_Core* f = gl_->f;
    switch (state) {
    case RenderState::AlphaBlendEnable:
        Enable(f, GL_BLEND, value != 0);
        break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        f->glBlendFunc(BlendFactor(states_[StateIndex(RenderState::SrcBlend)]),
                       BlendFactor(states_[StateIndex(RenderState::DestBlend)]));
        break;
    case RenderState::BlendOp:
        f->glBlendEquation(BlendEquation(value));
        break;
    case RenderState::CullMode:
        // The original judges the winding on a screen whose y axis points down; OpenGL's window
        // y points up, which turns every winding round.
        Enable(f, GL_CULL_FACE, value != CULL_NONE);
        f->glFrontFace(GL_CCW);
        f->glCullFace(value == CULL_CCW ? GL_BACK : GL_FRONT);
        break;
    case RenderState::DitherEnable:
        Enable(f, GL_DITHER, value != 0);
        break;
    case RenderState::MultisampleAntialias:
        // Takes effect only on a surface with multisample buffers; the scene's has none.
        Enable(f, GL_MULTISAMPLE, value != 0);
        break;
    case RenderState::AntialiasedLineEnable:
        Enable(f, GL_LINE_SMOOTH, value != 0);
        break;
    case RenderState::Lighting:
        // No lights exist: with lighting off the vertex colour is used as it stands, which is
        // what the shader does.
    case RenderState::AlphaTestEnable:
        // The alpha test's comparison keeps its default (always passes), so switching the test
        // on lets every pixel through, as on the original device.
        break;
    }
}

void Device::SetRenderState(RenderState state, uint32_t value)
{
    const int i = StateIndex(state);
    if (i < 0)
        return;
    states_[i] = value;
    if (MakeCurrent())
        ApplyState(state, value);
}

uint32_t Device::GetRenderState(RenderState state) const
{
    const int i = StateIndex(state);
    return i < 0 ? 0 : states_[i];
}

void Device::SetTransform(TransformState state, const D3DMATRIX& matrix)
{
    switch (state) {
    case TransformState::World: world_ = matrix; break;
    case TransformState::View: view_ = matrix; break;
    case TransformState::Projection: projection_ = matrix; break;
    }
}

D3DMATRIX Device::GetTransform(TransformState state) const
{
    switch (state) {
    case TransformState::World: return world_;
    case TransformState::View: return view_;
    case TransformState::Projection: return projection_;
    }
    return D3DMATRIX(1.0f);
}

void Device::SetViewport()
{
    const QSize size = PixelSize();
    gl_->f->glViewport(0, 0, size.width(), size.height());
}

bool Device::Clear(uint32_t color)
{
    if (CurrentFaults().clear || !MakeCurrent())
        return false;
    SetViewport();
    QOpenGLFunctions_3_3_Core* f = gl_->f;
    f->glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                    ((color >> 24) & 0xFF) / 255.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool Device::BeginScene()
{
    if (CurrentFaults().beginScene || inScene_ || !MakeCurrent())
        return false;
    SetViewport();
    inScene_ = true;
    return true;
}

bool Device::EndScene()
{
    if (!inScene_)
        return false;
    inScene_ = false;
    return true;
}

QImage Device::ReadBackBuffer()
{
    const QSize size = PixelSize();
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGBA8888);
    QOpenGLFunctions_3_3_Core* f = gl_->f;
    f->glReadBuffer(GL_BACK);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

bool Device::Present()
{
    if (CurrentFaults().present || !MakeCurrent())
        return false;
    if (capture_)
        lastFrame_ = ReadBackBuffer();
    // A window that is not on screen has nothing to show; the frame is dropped, as the
    // original's present of a hidden window does.
    if (surface_->isExposed())
        gl_->context->swapBuffers(surface_);
    ++presents_;
    return true;
}

QSize Device::PixelSize() const
{
    if (!surface_)
        return {};
    const qreal ratio = surface_->devicePixelRatio();
    return {static_cast<int>(surface_->width() * ratio), static_cast<int>(surface_->height() * ratio)};
}

bool Device::FitLayer(QSize size)
{
    GLState& gl = *gl_;
    QOpenGLFunctions_3_3_Core* f = gl.f;
    if (!gl.layerFramebuffer) {
        f->glGenFramebuffers(1, &gl.layerFramebuffer);
        f->glGenRenderbuffers(1, &gl.layerRenderbuffer);
        gl.layerWidth = gl.layerHeight = 0;
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl.layerFramebuffer);
    if (size.width() != gl.layerWidth || size.height() != gl.layerHeight) {
        // Eight bits a channel, as the surface.
        f->glBindRenderbuffer(GL_RENDERBUFFER, gl.layerRenderbuffer);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.layerRenderbuffer);
        gl.layerWidth = size.width();
        gl.layerHeight = size.height();
    }
    const bool complete = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl.context->defaultFramebufferObject());
    if (!complete)
        gl.layerWidth = gl.layerHeight = 0;
    return complete;
}

void Device::CopyPicture(bool toLayer, QSize size)
{
    GLState& gl = *gl_;
    QOpenGLFunctions_3_3_Core* f = gl.f;
    const GLuint surface = gl.context->defaultFramebufferObject();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, toLayer ? surface : gl.layerFramebuffer);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toLayer ? gl.layerFramebuffer : surface);
    // A copy of the same size: every pixel lands unchanged (no blending, no filtering).
    f->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(), GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    f->glBindFramebuffer(GL_FRAMEBUFFER, surface);
}

void Device::CompileCopies()
{
    // The renderer compiles the shaders of both copies the first time each runs in a context,
    // 20 to 40 ms apiece: here, one pixel each way, rather than in the middle of an animation.
    // The surface's back buffer is cleared before anything is drawn on it.
    const QSize size = PixelSize();
    if (size.isEmpty() || !MakeCurrent() || !FitLayer(size))
        return;
    CopyPicture(true, QSize(1, 1));
    CopyPicture(false, QSize(1, 1));
}

void Device::KeepLayer(std::vector<unsigned char> key)
{
    if (!layersEnabled_ || !keyRepeated_ || !MakeCurrent())
        return;
    keyRepeated_ = false;
    gl_->layerValid = false;
    const QSize size = PixelSize();
    if (size.isEmpty() || !FitLayer(size))
        return;
    // The picture is copied from the surface rather than drawn into the layer: the renderer
    // rounds some edges of a window's pixels differently from an offscreen buffer's.
    CopyPicture(true, size);
    layerKey_ = std::move(key);
    gl_->layerValid = true;
}

bool Device::ShowLayer(std::span<const unsigned char> key)
{
    GLState& gl = *gl_;
    const QSize size = PixelSize();
    if (!layersEnabled_ || !gl.layerValid || size != QSize(gl.layerWidth, gl.layerHeight) ||
        !std::equal(key.begin(), key.end(), layerKey_.begin(), layerKey_.end()) || !MakeCurrent()) {
        keyRepeated_ = std::equal(key.begin(), key.end(), askedKey_.begin(), askedKey_.end());
        askedKey_.assign(key.begin(), key.end());
        return false;
    }
    CopyPicture(false, size);
    return true;
}

bool Device::SetFVF(uint32_t fvf) { return fvf == FVF_XYZ_DIFFUSE; }

void Device::SetStreamSource(std::shared_ptr<VertexBuffer> buffer) { stream_ = std::move(buffer); }

bool Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    if (!stream_ || stream_->gl_ != gl_ || primitiveCount == 0)
        return false;
    const uint64_t perPrimitive = type == PrimitiveType::LineList ? 2 : 3;
    if (uint64_t(startVertex) + perPrimitive * primitiveCount > stream_->count_)
        return false;
    if (!MakeCurrent())
        return false;
    const D3DMATRIX wvp = world_ * view_ * projection_;
    QOpenGLShaderProgram& program = *gl_->program;
    program.bind();
    gl_->vertexArray->bind();
    // GLM keeps its columns one after the other, the layout the uniform expects.
    program.setUniformValue(gl_->wvpLocation, reinterpret_cast<const GLfloat(*)[4]>(&wvp[0][0]));
    if (!stream_->buffer_.bind())
        return false;
    program.setAttributeBuffer(0, GL_FLOAT, 0, 3, sizeof(Vertex));
    // 0xAARRGGBB in memory is B, G, R, A: read as BGRA (normalised) it gives the right red, green
    // and blue.
    program.setAttributeBuffer(1, GL_UNSIGNED_BYTE, 12, GL_BGRA, sizeof(Vertex));
    gl_->f->glDrawArrays(type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES, static_cast<GLint>(startVertex),
                         static_cast<GLsizei>(perPrimitive * primitiveCount));
    return true;
}

std::shared_ptr<VertexBuffer> Device::CreateVertexBuffer(uint32_t vertexCount)
{
    // Qt's buffer counts its bytes in an int.
    constexpr uint32_t kMostVertices = std::numeric_limits<int>::max() / sizeof(Vertex);
    if (CurrentFaults().createBuffer || vertexCount == 0 || vertexCount > kMostVertices || !MakeCurrent())
        return nullptr;
    QOpenGLBuffer buffer(QOpenGLBuffer::VertexBuffer);
    buffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
    if (!buffer.create() || !buffer.bind())
        return nullptr;
    buffer.allocate(static_cast<int>(vertexCount * sizeof(Vertex)));
    if (gl_->f->glGetError() != GL_NO_ERROR)
        return nullptr;
    return std::shared_ptr<VertexBuffer>(new VertexBuffer(gl_, vertexCount, std::move(buffer)));
}

VertexBuffer::VertexBuffer(std::shared_ptr<GLState> gl, uint32_t count, QOpenGLBuffer buffer)
    : gl_(std::move(gl)), count_(count), buffer_(std::move(buffer)), stamp_(NextStamp())
{
    // Not filled yet: a stamp of its own, equal to no other buffer's.
}

VertexBuffer::~VertexBuffer()
{
    // Freed at once with the context current; otherwise Qt frees it when the context is next made
    // current or goes.
    if (gl_->MakeCurrent())
        buffer_.destroy();
}

bool VertexBuffer::Fill(std::span<const Vertex> vertices)
{
    if (vertices.size() > count_ || !gl_->MakeCurrent() || !buffer_.bind())
        return false;
    buffer_.write(0, vertices.data(), static_cast<int>(vertices.size_bytes()));
    // A small buffer keeps a copy once all of it is known (a partial first fill leaves the rest
    // undefined); the others get a new stamp.
    if (count_ <= kShadowedVertices && (vertices.size() == count_ || shadow_.size() == count_)) {
        shadow_.resize(count_);
        std::copy(vertices.begin(), vertices.end(), shadow_.begin());
        stamp_ = 0;
    } else {
        shadow_.clear();
        stamp_ = NextStamp();
    }
    return true;
}

bool VertexBuffer::Contents::operator==(const Contents& other) const
{
    return stamp == other.stamp && vertices.size() == other.vertices.size() &&
           (vertices.empty() || std::memcmp(vertices.data(), other.vertices.data(), vertices.size() * sizeof(Vertex)) == 0);
}

VertexBuffer::Contents VertexBuffer::ContentsToken() const
{
    if (stamp_ == 0)
        return {0, shadow_};
    return {stamp_, {}};
}

}  // namespace quavex::render
