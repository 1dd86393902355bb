// SPDX-License-Identifier: LGPL-2.1-or-later
#include "GLState.h"
#include "SpareStates.h"
#include "render/Render.h"
#include "render/RenderTesting.h"

#include <QGuiApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>

namespace quavex::render {

// Makes the rendering system and its devices on OpenGL 3.3 core surfaces. Create hands out the
// system only under a running QGuiApplication, and CreateDevice then either takes over the context
// an earlier device left on the surface or builds a new one. Both paths end in SetupDefaults, and
// a step that fails gives a null pointer instead of a device.
QSurfaceFormat RenderSystem::SurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(0);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSamples(0);
    return format;
}

std::shared_ptr<RenderSystem> RenderSystem::Create()
{
    if (CurrentFaults().createSystem || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    // The system has to be owned by a shared_ptr from the start, because CreateDevice calls
    // shared_from_this.
    return std::shared_ptr<RenderSystem>(new RenderSystem());
}

RenderSystem::~RenderSystem() = default;

std::shared_ptr<Device> RenderSystem::CreateDevice(QWindow* surface, VertexProcessing mode)
{
    if (CurrentFaults().createDevice || !surface || surface->surfaceType() != QSurface::OpenGLSurface)
        return nullptr;
    // GLState::MakeCurrent refuses a surface without a native handle, so the window is created
    // before any context work.
    if (!surface->handle())
        surface->create();
    if (!surface->handle())
        return nullptr;

    // The context a closed device left on this surface, when there is one (a failing shader is
    // only provoked on a new one).
    std::shared_ptr<GLState> spare = CurrentFaults().compileShader ? nullptr : TakeSpareState(surface);
    // Noted before the move below, which leaves spare empty.
    const bool reused = spare != nullptr;
    std::shared_ptr<Device> device(new Device(shared_from_this(), surface, mode, std::move(spare)));
    if (!reused) {
        GLState& gl = *device->gl_;
        gl.context = std::make_unique<QOpenGLContext>();
        gl.context->setFormat(surface->requestedFormat());
        if (!gl.context->create())
            return nullptr;
        const QSurfaceFormat got = gl.context->format();
        // The driver may give another version than the one requested: 3.2 is refused here, 3.3 and
        // 4.0 pass.
        if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3))
            return nullptr;
        if (!gl.MakeCurrent())
            return nullptr;
        // The function table can only be resolved for a current context, and Setup needs that
        // context too, so MakeCurrent comes first.
        gl.f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(gl.context.get());
        if (!gl.f || !gl.f->initializeOpenGLFunctions() || !gl.Setup())
            return nullptr;
        device->CompileCopies();
    }
    device->SetupDefaults();
    return device;
}

}  // namespace quavex::render
