#include "render/GLState.h"

#include <QOpenGLFunctions_3_3_Core>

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

unsigned Compile(QOpenGLFunctions_3_3_Core* f, unsigned type, const char* source)
{
    const unsigned shader = f->glCreateShader(type);
    f->glShaderSource(shader, 1, &source, nullptr);
    f->glCompileShader(shader);
    int ok = 0;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        f->glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool GLState::MakeCurrent()
{
    if (!context || !surface || !surface->handle())
        return false;
    return context->makeCurrent(surface);
}

bool GLState::Setup()
{
    const unsigned vs = Compile(f, GL_VERTEX_SHADER, kVertexShader);
    const unsigned fs = Compile(f, GL_FRAGMENT_SHADER, kFragmentShader);
    if (vs && fs) {
        program = f->glCreateProgram();
        f->glAttachShader(program, vs);
        f->glAttachShader(program, fs);
        f->glLinkProgram(program);
        int ok = 0;
        f->glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            f->glDeleteProgram(program);
            program = 0;
        }
    }
    if (vs)
        f->glDeleteShader(vs);
    if (fs)
        f->glDeleteShader(fs);
    if (!program)
        return false;
    wvpLocation = f->glGetUniformLocation(program, "worldViewProjection");
    f->glGenVertexArrays(1, &vertexArray);
    return vertexArray != 0;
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
        if (vertexArray)
            f->glDeleteVertexArrays(1, &vertexArray);
        if (program)
            f->glDeleteProgram(program);
        context->doneCurrent();
    }
}

}  // namespace quavex::render
