// SPDX-License-Identifier: LGPL-2.1-or-later
#include "render/RenderTesting.h"

namespace quavex::render {

namespace {
// Keeps one process-wide set of fault switches, replaced whole by SetFaults and read live through
// CurrentFaults.
Faults gFaults;
}

void SetFaults(const Faults& faults) { gFaults = faults; }
const Faults& CurrentFaults() { return gFaults; }

}  // namespace quavex::render
