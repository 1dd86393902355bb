// SPDX-License-Identifier: LGPL-2.1-or-later
#include "GLState.h"
#include "render/RenderTesting.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QtGlobal>

namespace quavex::render {

namespace {

// One shader pair does what the fixed pipeline did with lighting off: the vertex is transformed
// by world x view x projection as a row vector, and the diffuse colour is passed through and
// interpolated across the primitive.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 diffuse;
uniform mat4 worldViewProjection;
out vec4 colour;
void main()
{
    gl_Position = vec4(position, 1.0) * worldViewProjection;
    colour = diffuse;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 colour;
out vec4 fragment;
void main()
{
    fragment = colour;
}
)";

// The bar plane: a rectangle of the plane z 0 (two triangles made from the uniform rect, no
// vertex attributes) that hands each fragment the point of the plane under the pixel's centre,
// interpolated with the perspective. The fragment finds the bar at that point, reads its heights
// and gives the colour the bar's face has there, or nothing off the bars.
const char* const kPlaneVertexShader = R"(#version 330 core
uniform mat4 worldViewProjection;
uniform vec4 rect;
uniform float piece;
out vec2 plane;
flat out int first;
const vec2 corners[6] = vec2[6](vec2(0.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 0.0),
                                vec2(0.0, 1.0), vec2(1.0, 1.0), vec2(1.0, 0.0));
void main()
{
    // The rectangle in pieces of a few bars each, so that the fragment's point is interpolated
    // from the piece's own start, with the precision of small numbers.
    float from = rect.x + piece * float(gl_InstanceID);
    float to = min(from + piece, rect.z);
    vec2 corner = corners[gl_VertexID];
    float x = corner.x == 0.0 ? from : to;
    float y = corner.y == 0.0 ? rect.y : rect.w;
    first = int(from);
    plane = vec2(x - from, y);
    gl_Position = vec4(x, y, 0.0, 1.0) * worldViewProjection;
}
)";

const char* const kPlaneFragmentShader = R"(#version 330 core
in vec2 plane;
flat in int first;
uniform sampler2D heights;
uniform int bars;
uniform int rowWidth;
uniform vec4 up;
uniform vec4 down;
out vec4 fragment;
void main()
{
    int bar = first + int(floor(plane.x));
    if (bar < 0 || bar >= bars)
        discard;
    vec2 h = texelFetch(heights, ivec2(bar % rowWidth, bar / rowWidth), 0).rg;
    if (plane.y > h.x || plane.y < -h.y || h.x + h.y <= 0.0)
        discard;
    fragment = mix(up, down, (h.x - plane.y) / (h.x + h.y));
}
)";

// What the compileShader fault compiles in place of the vertex shader: it names a variable that
// does not exist.
const char* const kBrokenVertexShader = R"(#version 330 core
void main()
{
    gl_Position = undeclaredPosition;
}
)";

}  // namespace

bool GLState::MakeCurrent()
{
    if (!context || !surface || !surface->handle())
        return false;
    return context->makeCurrent(surface);
}

bool GLState::Setup()
{
    program = std::make_unique<QOpenGLShaderProgram>();
    const char* vertexShader = CurrentFaults().compileShader ? kBrokenVertexShader : kVertexShader;
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !program->link()) {
        // The device cannot be made; the log is all that tells why.
        qWarning("Device layer: the shader program cannot be built:\n%s", qPrintable(program->log()));
        return false;
    }
    wvpLocation = program->uniformLocation("worldViewProjection");
    vertexArray = std::make_unique<QOpenGLVertexArrayObject>();
    return vertexArray->create();
}

bool GLState::SetupPlane()
{
    if (planeProgram)
        return planeProgram->isLinked() && planeArray && planeArray->isCreated();
    planeProgram = std::make_unique<QOpenGLShaderProgram>();
    if (!planeProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, kPlaneVertexShader) ||
        !planeProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, kPlaneFragmentShader) ||
        !planeProgram->link()) {
        qWarning("Device layer: the bar plane's program cannot be built:\n%s", qPrintable(planeProgram->log()));
        return false;
    }
    planeArray = std::make_unique<QOpenGLVertexArrayObject>();
    return planeArray->create();
}

GLState::~GLState()
{
    // The context takes its objects along when it is deleted; free them first anyway when the
    // surface is still there, so that a driver sharing lists loses nothing.
    if (f && MakeCurrent()) {
        if (layerFramebuffer)
            f->glDeleteFramebuffers(1, &layerFramebuffer);
        if (layerRenderbuffer)
            f->glDeleteRenderbuffers(1, &layerRenderbuffer);
        vertexArray.reset();
        program.reset();
        planeArray.reset();
        planeProgram.reset();
        context->doneCurrent();
    }
}

}  // namespace quavex::render
