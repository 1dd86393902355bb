// SPDX-License-Identifier: LGPL-2.1-or-later
// Run-time binding of the display library: loads libQuavexLibrary.so by the dynamic loader's
// normal search and binds its 23 functions by name, in the order of QUAVEX_EXPORT_NAMES.
#pragma once

#include <string>
#include <vector>

#include "QuavexLibraryDefs.h"

namespace quavexbench {

// One pointer per export; nullptr while not bound.
struct TQuavexFunctions {
    QUAVEX_FN_Create Quavex_Create = nullptr;
    QUAVEX_FN_Open Quavex_Open = nullptr;
    QUAVEX_FN_Render Quavex_Render = nullptr;
    QUAVEX_FN_Free Quavex_Free = nullptr;
    QUAVEX_FN_Close Quavex_Close = nullptr;
    QUAVEX_FN_SetSettings Quavex_SetSettings = nullptr;
    QUAVEX_FN_GetSettings Quavex_GetSettings = nullptr;
    QUAVEX_FN_GetSelectionPosition Quavex_GetSelectionPosition = nullptr;
    QUAVEX_FN_StreamSaveWAV Quavex_StreamSaveWAV = nullptr;
    QUAVEX_FN_StreamSaveWAV32 Quavex_StreamSaveWAV32 = nullptr;
    QUAVEX_FN_Clear Quavex_Clear = nullptr;
    QUAVEX_FN_Zoom Quavex_Zoom = nullptr;
    QUAVEX_FN_ShowAll Quavex_ShowAll = nullptr;
    QUAVEX_FN_SelectAll Quavex_SelectAll = nullptr;
    QUAVEX_FN_PlaySelection Quavex_PlaySelection = nullptr;
    QUAVEX_FN_GetStreamLength Quavex_GetStreamLength = nullptr;
    QUAVEX_FN_ReAlign Quavex_ReAlign = nullptr;
    QUAVEX_FN_GetProgress Quavex_GetProgress = nullptr;
    QUAVEX_FN_Play Quavex_Play = nullptr;
    QUAVEX_FN_Pause Quavex_Pause = nullptr;
    QUAVEX_FN_GetBASSChannel Quavex_GetBASSChannel = nullptr;
    QUAVEX_FN_AddSubsong Quavex_AddSubsong = nullptr;
    QUAVEX_FN_SetActiveIndex Quavex_SetActiveIndex = nullptr;
};

// The loaded library: module handle, loaded flag and the bound functions.
class TQuavexLibrary {
public:
    TQuavexLibrary() = default;
    TQuavexLibrary(const TQuavexLibrary&) = delete;
    TQuavexLibrary& operator=(const TQuavexLibrary&) = delete;
    ~TQuavexLibrary() { Unload(); }

    // Loads FileName (a bare name goes through the loader's search) and binds the 23 names.
    // True only when the module loaded and every function was found; missing functions stay
    // nullptr and are listed in Missing().
    bool Load(const char* FileName = QUAVEX_LIBRARY_FILE);
    // Releases the module; true when it was released. Clears every pointer.
    bool Unload();

    bool Loaded() const { return loaded_; }
    const TQuavexFunctions& Functions() const { return functions_; }
    // Tests wrap single functions through this to watch the calls the window makes.
    TQuavexFunctions& MutableFunctions() { return functions_; }
    // Why the last Load failed: the loader's message, or the names that were not found.
    const std::string& Error() const { return error_; }
    const std::vector<std::string>& Missing() const { return missing_; }

private:
    void* module_ = nullptr;
    bool loaded_ = false;
    TQuavexFunctions functions_;
    std::string error_;
    std::vector<std::string> missing_;
};

}  // namespace quavexbench
