// SPDX-License-Identifier: LGPL-2.1-or-later
// The OpenGL objects behind one device: its context on the drawing surface, the shader program
// and the vertex array. Shared by the device and its vertex buffers, so that whichever goes last
// frees them with the context current.
#pragma once

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QPointer>
#include <QWindow>

#include <memory>

class QOpenGLFunctions_3_3_Core;

namespace quavex::render {

struct GLState {
    // Declared first, so destroyed last: everything below lives in this context.
    std::unique_ptr<QOpenGLContext> context;
    QPointer<QWindow> surface;
    QOpenGLFunctions_3_3_Core* f = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> program;
    std::unique_ptr<QOpenGLVertexArrayObject> vertexArray;
    int wvpLocation = -1;
    // The program that draws a plane of bars from their heights (Device::DrawBarPlane), with a
    // vertex array of no attributes: its rectangle comes from uniforms.
    std::unique_ptr<QOpenGLShaderProgram> planeProgram;
    std::unique_ptr<QOpenGLVertexArrayObject> planeArray;
    // The picture Device::KeepLayer keeps (a framebuffer with one colour renderbuffer).
    unsigned layerFramebuffer = 0;
    unsigned layerRenderbuffer = 0;
    int layerWidth = 0;
    int layerHeight = 0;
    bool layerValid = false;  // holds a finished picture

    GLState() = default;
    GLState(const GLState&) = delete;
    GLState& operator=(const GLState&) = delete;
    ~GLState();

    // Makes the context current on the surface; false when either is gone.
    bool MakeCurrent();
    // Builds the shader program and the vertex array (context current); false on failure, after
    // reporting the compiler's or linker's log as a warning.
    bool Setup();
    // Builds the bar plane's program and vertex array the first time (context current); false
    // when they cannot be had.
    bool SetupPlane();
};

}  // namespace quavex::render
