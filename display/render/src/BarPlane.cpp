// SPDX-License-Identifier: LGPL-2.1-or-later
// A row of bars drawn as one plane: their heights in a texture, and a rectangle whose fragments
// each take the colour of the bar under the pixel's centre.
#include "GLState.h"
#include "render/Render.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#include <vector>

namespace quavex::render {

namespace {

uint64_t NextTextureStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

QVector4D Colour(uint32_t c)
{
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 24) & 0xFF) / 255.0f};
}

}  // namespace

std::shared_ptr<BarTexture> Device::CreateBarTexture(std::span<const float> top, std::span<const float> bottom)
{
    // Without the plane's program there is nothing to draw the texture with: the caller then
    // draws its bars otherwise.
    if (top.empty() || top.size() != bottom.size() || !MakeCurrent() || !gl_->SetupPlane())
        return nullptr;
    QOpenGLFunctions_3_3_Core* f = gl_->f;
    GLint most = 0;
    f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (most <= 0)
        return nullptr;
    // Rows of the widest the renderer takes; the shader finds bar i at (i % width, i / width).
    const size_t n = top.size();
    const size_t width = std::min(n, static_cast<size_t>(most));
    const size_t rows = (n + width - 1) / width;
    if (rows > static_cast<size_t>(most) || n > static_cast<size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    std::vector<float> texels(2 * width * rows, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        texels[2 * i] = top[i];
        texels[2 * i + 1] = bottom[i];
    }
    GLuint name = 0;
    f->glGetError();  // a stale error would be taken for this one's
    f->glGenTextures(1, &name);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, name);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, static_cast<GLsizei>(width), static_cast<GLsizei>(rows), 0, GL_RG,
                    GL_FLOAT, texels.data());
    f->glBindTexture(GL_TEXTURE_2D, 0);
    if (f->glGetError() != GL_NO_ERROR) {
        f->glDeleteTextures(1, &name);
        return nullptr;
    }
    return std::shared_ptr<BarTexture>(new BarTexture(gl_, name, n, static_cast<int>(width)));
}

bool Device::DrawBarPlane(const BarTexture& bars, float x0, float x1, float y0, float y1, uint32_t up, uint32_t down)
{
    if (bars.gl_ != gl_ || !MakeCurrent() || !gl_->SetupPlane())
        return false;
    const D3DMATRIX wvp = world_ * view_ * projection_;
    QOpenGLShaderProgram& program = *gl_->planeProgram;
    program.bind();
    gl_->planeArray->bind();
    program.setUniformValue("worldViewProjection", reinterpret_cast<const GLfloat(*)[4]>(&wvp[0][0]));
    // Pieces of a whole number of bars starting at a whole x, few enough to stay cheap.
    x0 = std::floor(x0);
    if (!(x1 > x0))
        return false;
    constexpr float kPiece = 1024.0f;
    const auto pieces = static_cast<GLsizei>(std::ceil((x1 - x0) / kPiece));
    program.setUniformValue("rect", QVector4D(x0, y0, x1, y1));
    program.setUniformValue("piece", kPiece);
    program.setUniformValue("bars", static_cast<GLint>(bars.bars_));
    program.setUniformValue("rowWidth", static_cast<GLint>(bars.rowWidth_));
    program.setUniformValue("up", Colour(up));
    program.setUniformValue("down", Colour(down));
    program.setUniformValue("heights", 0);
    QOpenGLFunctions_3_3_Core* f = gl_->f;
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, bars.name_);
    f->glDrawArraysInstanced(GL_TRIANGLES, 0, 6, pieces);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    gl_->program->bind();
    gl_->vertexArray->bind();
    return true;
}

BarTexture::BarTexture(std::shared_ptr<GLState> gl, unsigned name, size_t bars, int rowWidth)
    : gl_(std::move(gl)), name_(name), bars_(bars), rowWidth_(rowWidth), stamp_(NextTextureStamp())
{
}

BarTexture::~BarTexture()
{
    // Freed with the context current; otherwise the context takes it along when it goes.
    if (gl_->MakeCurrent()) {
        const GLuint name = name_;
        gl_->f->glDeleteTextures(1, &name);
    }
}

}  // namespace quavex::render
