// SPDX-License-Identifier: LGPL-2.1-or-later
// Test support of the device layer: failures that tests switch on to reach the error paths of
// the device layer and of the scene drawn through it. Nothing in the display's own code sets them.
#pragma once

class QWindow;

namespace quavex::render {

struct Faults {
    bool createSystem = false;   // RenderSystem::Create yields nothing
    bool createDevice = false;   // RenderSystem::CreateDevice yields nothing
    bool compileShader = false;  // the device's vertex shader does not compile (CreateDevice yields nothing)
    bool createBuffer = false;   // Device::CreateVertexBuffer yields nothing
    bool clear = false;          // Device::Clear fails
    bool beginScene = false;     // Device::BeginScene fails
    bool present = false;        // Device::Present fails
};
void SetFaults(const Faults& faults);
const Faults& CurrentFaults();

// Whether surface keeps a closed device's context for its next device.
bool KeepsSpareContext(const QWindow* surface);

}  // namespace quavex::render
