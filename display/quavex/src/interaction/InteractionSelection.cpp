// SPDX-License-Identifier: LGPL-2.1-or-later
// The selection band follows the active stream's selection; the pointer's changes are announced.
#include "Quavex.h"
#include "component/HostEvents.h"

namespace quavex {

void TQuavex::UpdateSelection(bool FireEvent) {
    TBassStreamItem* item = StreamItem(bActiveIndex);
    if (!item) return;
    float s = 0.0f, e = 0.0f;
    if (item->Length != 0) {
        const double half = static_cast<double>(item->VertexCount_Waveform) / 2.0;
        const double L = static_cast<double>(item->Length);
        s = static_cast<float>(static_cast<double>(item->SelectionStart) / L * half);
        e = static_cast<float>(static_cast<double>(item->SelectionEnd) / L * half);
    }
    BuildSelectionBuffers(bActiveIndex, s, e);
    if (FireEvent) (void)RaiseEvent(this, FOnSelection, this, static_cast<uint32_t>(bActiveIndex));
}

}  // namespace quavex
