// SPDX-License-Identifier: LGPL-2.1-or-later
// The 144-byte settings record and the component's settings.
#pragma once

#include "QuavexLibraryDefs.h"
#include "Quavex.h"

namespace quavexlib {

// Writes every field of the record from Component; the padding bytes keep their values.
void ReadSettings(quavex::TQuavex& Component, TQuavexSettings& Settings);
// Applies every field of Settings to Component. False, with nothing applied, when Direct3D9 names a
// render system that is not (or no longer) one the library handed out.
bool ApplySettings(quavex::TQuavex& Component, const TQuavexSettings& Settings);

}  // namespace quavexlib
