// SPDX-License-Identifier: LGPL-2.1-or-later
// The display tests' one way into the component's private state (TQuavex names this struct its
// friend). Each suite reaches inside under its own name, an alias of the one struct.
#pragma once

#include "Quavex.h"

namespace quavex {

struct TQuavexTestAccess {
    // Stream slots and the waveform cache.
    static bool ThreadTracked(const TQuavex& c) { return c.FSampleCacheThread != nullptr; }
    static void OpenPlaybackChannel(TQuavex& c, int64_t Index, uint32_t Flags) { c.OpenPlaybackChannel(Index, Flags); }
    static bool GetSESC(TQuavex& c, int64_t Index) { return c.ID3v2_GetSESC(Index); }
    static void PanelResize(TQuavex& c) { c.PanelResize(); }
    // Bars or lines of the waveform shape the scene keeps for slot Index (defined by the suite
    // that uses it, which sees the scene's private header).
    static size_t ShapeCount(const TQuavex& c, int64_t Index);

    // Pointer: the subsong marker under it and the column-to-byte mapping.
    static int64_t ActiveFrame(const TQuavex& c) { return c.dActiveFrame; }
    static void SetActiveFrame(TQuavex& c, int64_t v) { c.dActiveFrame = v; }
    static int64_t Map(TQuavex& c, int64_t x) { return c.MapPanelColumn(x); }

    // Scene: every bar or line of the waveform drawn instead of those the view shows.
    static void SetWholeWaveform(TQuavex& c, bool on) { c.FWholeWaveform = on; }

    // Playback.
    static void UpdatePlaybackCursor(TQuavex& c, int64_t index) { c.UpdatePlaybackCursor(index); }
    static void PlayFrom(TQuavex& c, int64_t pos, bool fromPosition) { c.PlayFrom(pos, fromPosition); }
};

using ComponentTestPeer = TQuavexTestAccess;
using InteractionTestPeer = TQuavexTestAccess;
using PlaybackTestPeer = TQuavexTestAccess;
using SceneTestPeer = TQuavexTestAccess;

}  // namespace quavex
