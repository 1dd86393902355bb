// SPDX-License-Identifier: LGPL-2.1-or-later
// Where an ID3v2 tag may go: only in front of MPEG audio, or where one already is. Other formats
// (WAV, AIFF, FLAC, Ogg, tracker modules, any other file) keep their first bytes for their own
// header, and a tag there makes them unreadable to other programs. Every writer of a tag asks
// before it puts a new one in front of a file.
#pragma once

#include <string>

#include "Streams.h"

namespace quavex::toolkit {

struct TTagPlacement {
    bool Allowed = false;
    // When not allowed: what the file is, for a message ("a WAV file", "not MPEG audio").
    std::string Kind;
};

// Whether an ID3v2 tag may be written into file: it starts with one, is empty, or begins with
// MPEG audio frames (a chain of consistent frame headers within its first 64 KB).
TTagPlacement ID3v2Placement(TFileStream& file);

// The same for the file path names; a file that does not exist may get one (it is made for it),
// a file that cannot be read may not.
TTagPlacement ID3v2Placement(const std::string& path);

}  // namespace quavex::toolkit
