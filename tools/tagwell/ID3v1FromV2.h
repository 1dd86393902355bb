// SPDX-License-Identifier: LGPL-2.1-or-later
// The ID3v1 fields made from an ID3v2 tag (tagwell set --v1-from-v2).
#pragma once

#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

// Fills v1 from tag: title (TIT2), artist (TPE1), album (TALB), year (the first four characters
// of TDRC or TYER), comment (the first COMM), track (TRCK up to "/", 1 to 255) and genre (TCON,
// a number "17", "(17)" or a name of the genre table in any case). Text is converted to Latin-1
// with transliteration ("é" stays, "ł" becomes "l", what has no likeness becomes "?") and cut to
// its field's bytes (the comment to 28 when there is a track number). Fields the tag lacks keep
// their value in v1.
void FillID3v1FromID3v2(TID3v2Tag& tag, TID3v1Tag& v1);

}  // namespace tagwell::cli
