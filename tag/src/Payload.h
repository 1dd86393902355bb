// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the typed payload accessors: frame lookup, text coding, terminators and
// payload replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagwell {

class TID3v2Frame;
class TID3v2Tag;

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

// Appends text as little-endian units followed by 00 00, without a byte-order mark.
void AppendUnicodeUnits(std::vector<uint8_t>& out, std::u16string_view text);

// A payload of one leading byte followed by the bytes of text.
std::vector<uint8_t> ByteThenText(uint8_t first, std::string_view text);

// 16-bit code units from data up to the first zero unit or the end; a single byte left over at
// the end forms a last unit whose high byte is zero.
std::u16string DecodeUnits(const uint8_t* data, size_t size, bool bigEndian);

// True for the encodings 0 to 3 that the readers know.
inline bool KnownEncoding(uint8_t encoding) { return encoding <= 3; }

// The width of a terminator in the encoding: 2 for the UTF-16 encodings 1 and 2, else 1.
inline size_t TerminatorWidth(uint8_t encoding) { return encoding == 1 || encoding == 2 ? 2 : 1; }

// Offset of the first terminator of the encoding in data: a zero byte for encodings 0 and 3, a
// zero 16-bit unit at an even offset for 1 and 2. Returns size when there is none.
size_t FindTerminator(uint8_t encoding, const uint8_t* data, size_t size);

// Reads a terminated string (a description) in the encoding from bytes at pos and moves pos past
// its terminator, or to the end when it has none. UTF-16 strings are little-endian unless a
// byte-order mark at their start says otherwise; the mark is not part of the string. An unknown
// encoding reads nothing and leaves pos unchanged.
std::u16string ReadTerminatedString(uint8_t encoding, std::span<const uint8_t> bytes, size_t& pos);

// Bytes of data from pos up to the first zero byte or the end, as an 8-bit string.
std::string ReadZeroTerminated(std::span<const uint8_t> bytes, size_t pos);

// The payload of frame with the frame's position set to 0; empty when there is no frame (an
// index outside the frame list) or its payload is empty.
std::span<const uint8_t> NonEmptyPayload(TID3v2Frame* frame);

// The index of the first frame with the identifier; appends one when there is none. -1 when the
// frame cannot be added.
int32_t FrameForSetting(TID3v2Tag& tag, std::string_view FrameID);

// The index of the first frame with the identifier, or -1; never adds a frame.
int32_t FrameForGetting(const TID3v2Tag& tag, std::string_view FrameID);

}  // namespace tagwell
