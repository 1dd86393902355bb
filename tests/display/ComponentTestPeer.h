// Access to the component's private cache state for its tests.
#pragma once

#include "Quavex.h"

namespace quavex {

class ComponentTestPeer {
public:
    static bool ThreadTracked(const TQuavex& c) { return c.FSampleCacheThread != nullptr; }
    static void OpenPlaybackChannel(TQuavex& c, int64_t Index, uint32_t Flags) { c.OpenPlaybackChannel(Index, Flags); }
    static bool GetSESC(TQuavex& c, int64_t Index) { return c.ID3v2_GetSESC(Index); }
    static void PanelResize(TQuavex& c) { c.PanelResize(); }
};

}  // namespace quavex
