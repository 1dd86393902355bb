// SPDX-License-Identifier: LGPL-2.1-or-later
// Converting a tag between ID3v2.3 and ID3v2.4: the frames that differ between the versions are
// mapped, those the target version does not have are dropped with a note.
#pragma once

#include <string>
#include <vector>

#include "Tagwell.h"

namespace tagwell::cli {

// The separator of several values of a text frame in ID3v2.3, which has no NUL-separated lists.
inline constexpr char16_t kValueSeparator23 = u'/';

// Converts tag (version 3 or 4) to version (3 or 4), in place; notes gets one line for each
// frame dropped or changed in a way that loses something. Before the conversion every frame is
// made plain (no unsynchronisation, no compression): the two versions flag these differently.
// False with error when a frame cannot be made plain (an encrypted frame); the tag is then
// unchanged.
//   2.3 -> 2.4: TYER, TDAT and TIME become TDRC; TORY becomes TDOR; IPLS becomes TIPL; TRDA,
//               TSIZ, EQUA and RVAD are dropped.
//   2.4 -> 2.3: TDRC becomes TYER, TDAT and TIME; TDOR becomes TORY; TIPL becomes IPLS; UTF-8 and
//               UTF-16BE text becomes Latin-1 where it fits, else UTF-16; several values are
//               joined with "/"; the frames 2.3 does not have (TDEN, TDRL, TDTG, TMOO, TPRO, TSST,
//               TMCL, ASPI, EQU2, RVA2, SEEK, SIGN) are dropped.
bool ConvertTag(TID3v2Tag& tag, uint8_t version, std::vector<std::string>& notes, std::string& error);

}  // namespace tagwell::cli
