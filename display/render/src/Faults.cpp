#include "render/RenderTesting.h"

namespace quavex::render {

namespace {
Faults gFaults;
}

void SetFaults(const Faults& faults) { gFaults = faults; }
const Faults& CurrentFaults() { return gFaults; }

}  // namespace quavex::render
