// Placeholder of the scene (device, geometry, rendering); replaced by the scene's own files.
#include "Quavex.h"

namespace quavex {

// Supplies scene operations that report failure or an empty result and touch no device, buffer or
// matrix. Callers must therefore cope with a scene that never becomes ready.
bool TQuavex::InitD3D(int32_t) { return false; }
void TQuavex::D3DFree(bool) {}
void TQuavex::Render() {}
void TQuavex::Clear() {}
int32_t TQuavex::BuildCoordsBuffer(int64_t) { return -1; }
int32_t TQuavex::BuildCursorBuffer(int64_t, float) { return -1; }
int32_t TQuavex::BuildSampleLinesBuffer(int64_t) { return 0; }
int32_t TQuavex::BuildSampleRectanglesBuffer(int64_t) { return 0; }
int32_t TQuavex::BuildSelectionBuffers(int64_t, float, float) { return -1; }
// A count of 0 makes RenderFrame skip the subsong lines, as its draw needs a count above zero.
int32_t TQuavex::BuildSubsongsBuffer(int64_t, int64_t) { return 0; }
int32_t TQuavex::BuildFFTBuffer(int64_t) { return -1; }
void TQuavex::SetWorldTransform(int64_t) {}
void TQuavex::SetCameraTransforms(int64_t) {}
void TQuavex::SetFFTTransform(int64_t) {}
bool TQuavex::RenderFrame(int64_t) { return false; }

}  // namespace quavex
