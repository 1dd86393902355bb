// SPDX-License-Identifier: LGPL-2.1-or-later
#include "QuavexBinding.h"

#include <dlfcn.h>

namespace quavexbench {

namespace {

// The pointer fields of TQuavexFunctions in binding order, next to their names.
template <typename Fn>
void BindOne(void* module, const char* name, Fn& slot, std::vector<std::string>& missing) {
    // The slot is written even when the lookup fails, so a missing name leaves a null pointer.
    // Binding carries on, and one Load collects every absent name.
    void* address = dlsym(module, name);
    slot = reinterpret_cast<Fn>(address);
    if (!address) missing.emplace_back(name);
}

}  // namespace

// Returns true only when the library opened and every name below was found. With names missing,
// the module stays open and the found pointers stay set until the next Load or Unload.
bool TQuavexLibrary::Load(const char* FileName) {
    Unload();
    error_.clear();
    missing_.clear();
    // RTLD_NOW makes unresolved symbols fail here instead of at a first call; RTLD_LOCAL keeps the
    // library's symbols from serving libraries loaded later.
    module_ = dlopen(FileName, RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        // dlerror clears its message once read, so it is called once and kept; it may be null,
        // which a std::string can't be built from.
        const char* why = dlerror();
        error_ = why ? why : std::string("cannot load ") + FileName;
        return false;
    }
    TQuavexFunctions& f = functions_;
    BindOne(module_, "Quavex_Create", f.Quavex_Create, missing_);
    BindOne(module_, "Quavex_Open", f.Quavex_Open, missing_);
    BindOne(module_, "Quavex_Render", f.Quavex_Render, missing_);
    BindOne(module_, "Quavex_Free", f.Quavex_Free, missing_);
    BindOne(module_, "Quavex_Close", f.Quavex_Close, missing_);
    BindOne(module_, "Quavex_SetSettings", f.Quavex_SetSettings, missing_);
    BindOne(module_, "Quavex_GetSettings", f.Quavex_GetSettings, missing_);
    BindOne(module_, "Quavex_GetSelectionPosition", f.Quavex_GetSelectionPosition, missing_);
    BindOne(module_, "Quavex_StreamSaveWAV", f.Quavex_StreamSaveWAV, missing_);
    BindOne(module_, "Quavex_StreamSaveWAV32", f.Quavex_StreamSaveWAV32, missing_);
    BindOne(module_, "Quavex_Clear", f.Quavex_Clear, missing_);
    BindOne(module_, "Quavex_Zoom", f.Quavex_Zoom, missing_);
    BindOne(module_, "Quavex_ShowAll", f.Quavex_ShowAll, missing_);
    BindOne(module_, "Quavex_SelectAll", f.Quavex_SelectAll, missing_);
    BindOne(module_, "Quavex_PlaySelection", f.Quavex_PlaySelection, missing_);
    BindOne(module_, "Quavex_GetStreamLength", f.Quavex_GetStreamLength, missing_);
    BindOne(module_, "Quavex_ReAlign", f.Quavex_ReAlign, missing_);
    BindOne(module_, "Quavex_GetProgress", f.Quavex_GetProgress, missing_);
    BindOne(module_, "Quavex_Play", f.Quavex_Play, missing_);
    BindOne(module_, "Quavex_Pause", f.Quavex_Pause, missing_);
    BindOne(module_, "Quavex_GetBASSChannel", f.Quavex_GetBASSChannel, missing_);
    BindOne(module_, "Quavex_AddSubsong", f.Quavex_AddSubsong, missing_);
    BindOne(module_, "Quavex_SetActiveIndex", f.Quavex_SetActiveIndex, missing_);
    loaded_ = missing_.empty();
    if (!loaded_) {
        // Two absent names read "missing in FILE: Quavex_Zoom Quavex_Play", in binding order.
        error_ = "missing in " + std::string(FileName) + ":";
        for (const std::string& name : missing_) error_ += " " + name;
    }
    return loaded_;
}

bool TQuavexLibrary::Unload() {
    // The pointers are dropped before dlclose, since they would lead into code that may be
    // unmapped.
    functions_ = TQuavexFunctions{};
    if (!module_) return false;
    const bool released = dlclose(module_) == 0;
    // Cleared whatever dlclose returned, so the handle is never closed twice; a further call
    // returns false at once.
    module_ = nullptr;
    if (released) loaded_ = false;
    return released;
}

}  // namespace quavexbench
