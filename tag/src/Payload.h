// Helpers shared by the typed payload accessors: text coding and payload replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tagwell {

class TID3v2Frame;

// Replaces the frame's payload with bytes in plain form and leaves the position at 0. The frame's
// unsynchronisation, compression and data length flags are cleared, so that they stay true to
// the payload: a later ApplyUnsynchronisationOnAllFrames transforms the new bytes, and a tag
// written unsynchronised transforms them on the way out.
void ReplacePayload(TID3v2Frame& frame, std::vector<uint8_t> bytes);

// Decodes text in ID3v2 encoding 0 to 3 from data (the bytes after the encoding byte), up to the
// first terminator or the end of the data. Unknown encodings and a missing FF FE byte-order mark
// in encoding 1 give an empty text.
std::u16string DecodeText(uint8_t encoding, const uint8_t* data, size_t size);

// Appends text as the library writes it: byte-order mark FF FE, little-endian units, 00 00.
void AppendUnicodeText(std::vector<uint8_t>& out, std::u16string_view text);

}  // namespace tagwell
