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
        context->doneCurrent();
    }
}

}  // namespace quavex::render
