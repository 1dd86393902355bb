// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Settings.h"

#include <map>
#include <memory>

#include "Registry.h"

namespace quavexlib {

namespace {

using quavex::render::RenderSystem;

// Maps onto the two named constants, so a record filled by ReadSettings holds no other truth
// value.
QuavexBool ToBool(bool value) { return value ? QUAVEX_TRUE : QUAVEX_FALSE; }
// Accepts every non-zero value as true, not just QUAVEX_TRUE: a host that passes 2 gets true, and
// reads QUAVEX_TRUE back afterwards.
bool FromBool(QuavexBool value) { return value != 0; }

// Render systems that Quavex_GetSettings showed to a host, so that a host may hand one to another
// component even after the first one was freed, for as long as something still holds it.
std::map<const void*, std::weak_ptr<RenderSystem>>& Shown() {
    // Weak references, so being listed here does not keep a render system alive. Unlike the handle
    // registry, this map has no lock; its users must stay on one thread.
    static std::map<const void*, std::weak_ptr<RenderSystem>> shown;
    return shown;
}

void Remember(const std::shared_ptr<RenderSystem>& system) {
    auto& shown = Shown();
    // Dropping expired entries first keeps the map from growing and removes dead addresses, which
    // a later allocation could reuse.
    std::erase_if(shown, [](const auto& entry) { return entry.second.expired(); });
    // Showing the same system again replaces its single entry. A component that has no render
    // system yet adds nothing.
    if (system) shown[system.get()] = system;
}

// The shared render system whose address the host passed, or null when it is none of ours.
std::shared_ptr<RenderSystem> FindRenderSystem(const void* address) {
    // The host's address is only compared, not dereferenced, so a stale or made-up pointer just
    // fails to match. Live components come first, which also finds a system that ReadSettings has
    // not shown.
    for (quavex::TQuavex* component : LiveComponents())
        if (component->g_pD3D && component->g_pD3D.get() == address) return component->g_pD3D;
    // Covers a system that no live component holds any more. An entry can outlast its system until
    // the next Remember; lock() then gives null, the same answer as for an unknown address.
    auto it = Shown().find(address);
    return it == Shown().end() ? nullptr : it->second.lock();
}

}  // namespace

void ReadSettings(quavex::TQuavex& c, TQuavexSettings& s) {
    s.AllowSelect = ToBool(c.AllowSelect());
    s.SampleResolution = c.SampleResolution();
    // The cast swaps no channels: pure red is 0x0000FF on both sides.
    s.SampleUpColor = static_cast<QuavexColor>(c.SampleUpColor());
    s.SampleDownColor = static_cast<QuavexColor>(c.SampleDownColor());
    s.SampleBackColor = static_cast<QuavexColor>(c.SampleBackColor());
    s.SampleFFTTopColor = static_cast<QuavexColor>(c.SampleFFTTopColor());
    s.SampleFFTBottomColor = static_cast<QuavexColor>(c.SampleFFTBottomColor());
    s.SampleAnim = ToBool(c.SampleAnim());
    s.SampleFFT = ToBool(c.SampleFFT());
    s.BaseStreamCount = c.BaseStreamCount();
    s.SelectionRepeat = c.SelectionRepeat();
    s.WriteSESC = ToBool(c.WriteSESC());
    s.AlwaysWriteSESC = ToBool(c.AlwaysWriteSESC());
    s.WriteSubsongs = ToBool(c.WriteSubsongs());
    s.ScrollBarHeight = c.ScrollBarHeight();
    // Widening float to double is exact, so an amplitude handed back unchanged narrows to the same
    // float in ApplySettings.
    s.SampleAmplitude = static_cast<double>(c.SampleAmplitude());
    s.AutoReInit = ToBool(c.AutoReInit());
    s.ShowSubsongs = ToBool(c.ShowSubsongs());
    s.SuppressErrors = ToBool(c.SuppressErrors());
    s.FollowCursor = ToBool(c.FollowCursor());
    s.Panel3DColor = static_cast<QuavexColor>(c.Panel3DColor());
    s.UpdateSelectionPlayOnMove = ToBool(c.UpdateSelectionPlayOnMove());
    s.CacheSampleInSeparateThread = ToBool(c.CacheSampleInSeparateThread());
    s.SampleScroll = ToBool(c.SampleScroll());
    s.AllowQuickPlay = ToBool(c.AllowQuickPlay());
    s.AllowWheelZoom = ToBool(c.AllowWheelZoom());
    s.ShowCursor = ToBool(c.ShowCursor());
    s.AllowAmplitudeChangeWithKey = ToBool(c.AllowAmplitudeChangeWithKey());
    // As it is, without a reference: the host may hand it back, or to another component.
    Remember(c.g_pD3D);
    s.Direct3D9 = c.g_pD3D.get();
}

bool ApplySettings(quavex::TQuavex& c, const TQuavexSettings& s) {
    std::shared_ptr<RenderSystem> system;
    // Resolved before the first setter runs, so a refused address leaves the component untouched.
    // Null is a valid request and skips the search.
    if (s.Direct3D9) {
        system = FindRenderSystem(s.Direct3D9);
        if (!system) return false;
    }
    // No field is optional from here on. To change one setting, a caller fills the record with
    // ReadSettings first; a zeroed record would set the amplitude to 0 and clear the render system
    // too.
    c.SetAllowSelect(FromBool(s.AllowSelect));
    c.SetSampleResolution(s.SampleResolution);
    c.SetSampleUpColor(static_cast<quavex::TColor>(s.SampleUpColor));
    c.SetSampleDownColor(static_cast<quavex::TColor>(s.SampleDownColor));
    c.SetSampleBackColor(static_cast<quavex::TColor>(s.SampleBackColor));
    c.SetSampleFFTTopColor(static_cast<quavex::TColor>(s.SampleFFTTopColor));
    c.SetSampleFFTBottomColor(static_cast<quavex::TColor>(s.SampleFFTBottomColor));
    c.SetSampleAnim(FromBool(s.SampleAnim));
    c.SetSampleFFT(FromBool(s.SampleFFT));
    c.SetBaseStreamCount(s.BaseStreamCount);
    c.SetSelectionRepeat(s.SelectionRepeat);
    c.SetWriteSESC(FromBool(s.WriteSESC));
    c.SetAlwaysWriteSESC(FromBool(s.AlwaysWriteSESC));
    c.SetWriteSubsongs(FromBool(s.WriteSubsongs));
    c.SetScrollBarHeight(s.ScrollBarHeight);
    c.SetSampleAmplitude(static_cast<float>(s.SampleAmplitude));
    c.SetAutoReInit(FromBool(s.AutoReInit));
    c.SetShowSubsongs(FromBool(s.ShowSubsongs));
    c.SetSuppressErrors(FromBool(s.SuppressErrors));
    c.SetFollowCursor(FromBool(s.FollowCursor));
    c.SetPanel3DColor(static_cast<quavex::TColor>(s.Panel3DColor));
    c.SetUpdateSelectionPlayOnMove(FromBool(s.UpdateSelectionPlayOnMove));
    c.SetCacheSampleInSeparateThread(FromBool(s.CacheSampleInSeparateThread));
    c.SetSampleScroll(FromBool(s.SampleScroll));
    c.SetAllowQuickPlay(FromBool(s.AllowQuickPlay));
    c.SetAllowWheelZoom(FromBool(s.AllowWheelZoom));
    c.SetShowCursor(FromBool(s.ShowCursor));
    c.SetAllowAmplitudeChangeWithKey(FromBool(s.AllowAmplitudeChangeWithKey));
    // Takes a reference on the new render system and drops the old one (none for nil).
    c.g_pD3D = std::move(system);
    return true;
}

}  // namespace quavexlib
