// SPDX-License-Identifier: LGPL-2.1-or-later
// The 23 exported functions. Each one is an error boundary (Guard), accepts only live handles (see
// Registry.h) and slot numbers inside the component's stream list, and answers with its failure
// value otherwise: status 1, Boolean false, number 0, nil handle.
#include <cmath>
#include <cstring>
#include <string>

#include "AudioBackend.h"
#include "ErrorBoundary.h"
#include "Hosts.h"
#include "QuavexLibraryDefs.h"
#include "Registry.h"
#include "Settings.h"

using quavex::TBassStreamItem;
using quavex::TQuavex;
using namespace quavexlib;

namespace {

using quavex::toolkit::Guard;

// The component of a live handle. A host without a Qt event loop gets its window events
// handled here first.
TQuavex* Live(TQuavexHandle Handle) {
    PumpEvents();
    return Lookup(Handle);
}

TBassStreamItem* Slot(TQuavex& Component, int64_t Index) { return Component.StreamItem(Index); }

std::u16string Text(QuavexText text) {
    if (!text) return {};
    size_t length = 0;
    while (text[length] != 0) ++length;
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

constexpr QuavexBool Bool(bool value) { return value ? QUAVEX_TRUE : QUAVEX_FALSE; }

// Runs Action on the component of a live handle; status result.
template <typename Action>
int32_t Status(TQuavexHandle Handle, Action&& action) noexcept {
    return Guard<int32_t>(QUAVEX_FAILED, [&]() -> int32_t {
        TQuavex* component = Live(Handle);
        if (!component) return QUAVEX_FAILED;
        return action(*component);
    });
}

}  // namespace

extern "C" {

QUAVEX_EXPORT TQuavexHandle Quavex_Create(QuavexWindow ParentWindow) noexcept {
    return Guard<TQuavexHandle>(nullptr, [&]() -> TQuavexHandle {
        PumpEvents();
        std::unique_ptr<THostedComponent> hosted = CreateHosted(ParentWindow);
        return hosted ? Register(std::move(hosted)) : nullptr;
    });
}

QUAVEX_EXPORT int32_t Quavex_Open(TQuavexHandle Handle, QuavexText FileName, int32_t Index, uint32_t BASSFlags) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        if (!Slot(c, Index)) return QUAVEX_FAILED;
        // Opening reports no failure: a file that cannot be read shows as an empty stream.
        c.StreamOpen(Text(FileName), static_cast<uint32_t>(Index), BASSFlags);
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_Render(TQuavexHandle Handle, int32_t Index) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        if (!Slot(c, Index)) return QUAVEX_FAILED;
        c.SetActiveIndex(Index);
        c.Render();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_Free(TQuavexHandle Handle) noexcept {
    return Guard<int32_t>(QUAVEX_FAILED, [&]() -> int32_t {
        // Out of the registry first, so that nothing reaches the component while it goes. A
        // component that went with the host's window still has its entry (and maybe the
        // application object the library made for it) to release.
        std::unique_ptr<THostedComponent> hosted = Unregister(Handle);
        if (!hosted) return QUAVEX_FAILED;
        hosted.reset();
        PumpEvents();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_Close(TQuavexHandle Handle, uint32_t Index) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        if (!Slot(c, Index)) return QUAVEX_FAILED;
        c.StreamClose(Index);
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_SetSettings(TQuavexHandle Handle, const TQuavexSettings* Settings) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        if (!Settings) return QUAVEX_FAILED;
        // The whole record is copied first, then applied field by field.
        TQuavexSettings copy;
        std::memcpy(&copy, Settings, sizeof copy);
        return ApplySettings(c, copy) ? QUAVEX_DONE : QUAVEX_FAILED;
    });
}

QUAVEX_EXPORT int32_t Quavex_GetSettings(TQuavexHandle Handle, TQuavexSettings* Settings) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        if (!Settings) return QUAVEX_FAILED;
        ReadSettings(c, *Settings);
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_GetSelectionPosition(TQuavexHandle Handle, int32_t Index, int64_t* StartPos,
                                                  int64_t* EndPos) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        const TBassStreamItem* item = Slot(c, Index);
        if (!item || !StartPos || !EndPos) return QUAVEX_FAILED;
        *StartPos = item->SelectionStart;
        *EndPos = item->SelectionEnd;
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_StreamSaveWAV(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos,
                                           int64_t EndPos) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        return c.StreamSaveWAV(0, Text(OutFileName), StartPos, EndPos) ? QUAVEX_DONE : QUAVEX_FAILED;
    });
}

QUAVEX_EXPORT int32_t Quavex_StreamSaveWAV32(TQuavexHandle Handle, QuavexText OutFileName, int64_t StartPos,
                                             int64_t EndPos) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        return c.StreamSaveWAV32(0, Text(OutFileName), StartPos, EndPos) ? QUAVEX_DONE : QUAVEX_FAILED;
    });
}

QUAVEX_EXPORT int32_t Quavex_Clear(TQuavexHandle Handle) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        c.Clear();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_Zoom(TQuavexHandle Handle) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        c.Zoom();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_ShowAll(TQuavexHandle Handle) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        c.ShowAll();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_SelectAll(TQuavexHandle Handle) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        c.SelectAll();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int32_t Quavex_PlaySelection(TQuavexHandle Handle) noexcept {
    return Status(Handle, [&](TQuavex& c) {
        c.PlaySelection();
        return QUAVEX_DONE;
    });
}

QUAVEX_EXPORT int64_t Quavex_GetStreamLength(TQuavexHandle Handle, int32_t Index) noexcept {
    return Guard<int64_t>(0, [&]() -> int64_t {
        TQuavex* c = Live(Handle);
        const TBassStreamItem* item = c ? Slot(*c, Index) : nullptr;
        return item ? item->Length : 0;
    });
}

QUAVEX_EXPORT QuavexBool Quavex_ReAlign(TQuavexHandle Handle, QuavexWindow ParentWindow) noexcept {
    return Guard<QuavexBool>(QUAVEX_FALSE, [&]() -> QuavexBool {
        PumpEvents();
        THostedComponent* hosted = LookupHosted(Handle);
        if (!hosted || !AlignToHost(*hosted, ParentWindow)) return QUAVEX_FALSE;
        // Showing the component may have run its handlers; OnD3DDestroy below runs the host's.
        // Either may free the component (and its entry): it is looked up again and checked after
        // each, never reached through the entry.
        TQuavex* c = Lookup(Handle);
        if (c && c->AutoReInit()) {
            // The drawing device is made again for the new size.
            const QPointer<TQuavex> self(c);
            c->D3DFree(true);
            if (self && Slot(*c, c->ActiveIndex())) c->InitD3D(static_cast<int32_t>(c->ActiveIndex()));
        }
        return QUAVEX_TRUE;
    });
}

QUAVEX_EXPORT int32_t Quavex_GetProgress(TQuavexHandle Handle) noexcept {
    return Guard<int32_t>(0, [&]() -> int32_t {
        TQuavex* c = Live(Handle);
        return c ? c->Progress() : 0;
    });
}

QUAVEX_EXPORT QuavexBool Quavex_Play(TQuavexHandle Handle, int32_t Index, int64_t StartPos, int64_t EndPos,
                                     QuavexBool FadeIn) noexcept {
    return Guard<QuavexBool>(QUAVEX_FALSE, [&]() -> QuavexBool {
        TQuavex* c = Live(Handle);
        if (!c || !Slot(*c, Index)) return QUAVEX_FALSE;
        return Bool(c->PlayStream(Index, StartPos, EndPos, FadeIn != 0));
    });
}

QUAVEX_EXPORT QuavexBool Quavex_Pause(TQuavexHandle Handle, int32_t Index) noexcept {
    return Guard<QuavexBool>(QUAVEX_FALSE, [&]() -> QuavexBool {
        TQuavex* c = Live(Handle);
        if (!c || !Slot(*c, Index)) return QUAVEX_FALSE;
        return Bool(c->PauseStream(Index));
    });
}

QUAVEX_EXPORT uint32_t Quavex_GetBASSChannel(TQuavexHandle Handle, int32_t Index) noexcept {
    return Guard<uint32_t>(0, [&]() -> uint32_t {
        TQuavex* c = Live(Handle);
        const TBassStreamItem* item = c ? Slot(*c, Index) : nullptr;
        return item ? item->Channel : 0;
    });
}

QUAVEX_EXPORT QuavexBool Quavex_AddSubsong(TQuavexHandle Handle, int32_t Index, QuavexText Artist, QuavexText Title,
                                           QuavexText AlbumTitle) noexcept {
    return Guard<QuavexBool>(QUAVEX_FALSE, [&]() -> QuavexBool {
        TQuavex* c = Live(Handle);
        TBassStreamItem* item = c ? Slot(*c, Index) : nullptr;
        if (!item) return QUAVEX_FALSE;
        // A selection at the very start, or none inside the stream, adds nothing.
        if (item->SelectionStart < 1 || item->SelectionStart >= item->Length) return QUAVEX_TRUE;
        if (!item->Subsongs) return QUAVEX_FALSE;
        const double seconds = audio::ChannelBytes2Seconds(item->Channel, item->SelectionStart);
        if (!(seconds >= 0)) return QUAVEX_FALSE;
        const auto ms = static_cast<long long>(std::llround(seconds * 1000.0));
        const std::u16string artist = Text(Artist), title = Text(Title), album = Text(AlbumTitle);
        // The first subsong added also marks the start of the stream.
        if (item->Subsongs->Count() == 0) item->Subsongs->Add(u"0", title, artist, album);
        const std::string digits = std::to_string(ms);
        item->Subsongs->Add(std::u16string(digits.begin(), digits.end()), title, artist, album);
        return QUAVEX_TRUE;
    });
}

QUAVEX_EXPORT QuavexBool Quavex_SetActiveIndex(TQuavexHandle Handle, int32_t Index) noexcept {
    return Guard<QuavexBool>(QUAVEX_FALSE, [&]() -> QuavexBool {
        TQuavex* c = Live(Handle);
        // -1 (no active stream) is a valid value; any other index must name a slot.
        if (!c || (Index != -1 && !Slot(*c, Index))) return QUAVEX_FALSE;
        c->SetActiveIndex(Index);
        return QUAVEX_TRUE;
    });
}

}  // extern "C"
