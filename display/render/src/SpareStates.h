// SPDX-License-Identifier: LGPL-2.1-or-later
// OpenGL contexts kept between devices.
//
// A new context costs far more than its creation: the software renderer compiles every shader
// variant a frame needs (the waveform's, the copies of the kept picture) again for each context,
// some 10 to 60 ms of LLVM work in its first frames. Opening a file makes a new device, usually on
// the surface the closed file's device drew on, so the surface keeps the context of a device that
// goes, with its shader program, vertex array and kept-picture buffers, for its next device. The
// surface owns what it keeps: nothing outlives the component that made the surface.
#pragma once

#include <memory>

class QWindow;

namespace quavex::render {

struct GLState;

// Gives state to its surface for the next device there (replacing what the surface kept before).
// Nothing is kept when the surface is gone or is not the display's own surface window, or when
// the state was never made whole.
void KeepSpareState(std::shared_ptr<GLState> state);

// The state surface keeps, taken from it; nothing when it keeps none or when a vertex buffer of
// the old device still uses it (that buffer would pass for the new device's own).
std::shared_ptr<GLState> TakeSpareState(QWindow* surface);

}  // namespace quavex::render
