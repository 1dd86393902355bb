// SPDX-License-Identifier: LGPL-2.1-or-later
#include "SpareStates.h"

#include "GLState.h"
#include "render/RenderTesting.h"
#include "render/Surface.h"

namespace quavex::render {

// Passes a closed device's OpenGL state to the next device through the SurfaceWindow that owns it.
// Only a state whose vertexArray exists is kept.
void KeepSpareState(std::shared_ptr<GLState> state)
{
    if (!state || !state->vertexArray)
        return;
    auto* surface = dynamic_cast<SurfaceWindow*>(state->surface.data());
    if (!surface)
        return;
    // The buffers stay for reuse, but the picture in them belongs to the old device.
    state->layerValid = false;
    surface->spare_ = std::move(state);
}

std::shared_ptr<GLState> TakeSpareState(QWindow* surface)
{
    auto* owner = dynamic_cast<SurfaceWindow*>(surface);
    if (!owner || !owner->spare_)
        return nullptr;
    std::shared_ptr<GLState> state = std::move(owner->spare_);
    // The surface has already given the state up, so a refused one is released on return.
    if (state.use_count() > 1 || !state->MakeCurrent())
        return nullptr;
    return state;
}

bool KeepsSpareContext(const QWindow* surface)
{
    const auto* owner = dynamic_cast<const SurfaceWindow*>(surface);
    return owner && owner->spare_;
}

}  // namespace quavex::render
