// SPDX-License-Identifier: LGPL-2.1-or-later
// The bound on a waveform cache stored in a file's tag: checked before the frame is inflated, so
// that a crafted frame of a few kilobytes cannot claim hundreds of megabytes on the host's thread.
#pragma once

#include <cstddef>

#include "Tagwell.h"

namespace quavex {

// Room for the frame's header in front of the cache bytes (13 bytes now; later versions may add).
inline constexpr size_t STORED_CACHE_HEADER_ROOM = 4096;

// Whether the payload of the cache frame stays within Limit bytes as the tag library reads it:
// inflated when it is a zlib stream, as it stands otherwise. A declared size above the limit
// refuses it at once; otherwise the stream is inflated into a small scratch buffer, counting, and
// given up once past the limit. Removes the frame's unsynchronisation (as reading it would).
bool StoredCacheFits(tagwell::TID3v2Frame& Frame, size_t Limit);

}  // namespace quavex
