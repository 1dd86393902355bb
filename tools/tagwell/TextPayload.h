// SPDX-License-Identifier: LGPL-2.1-or-later
// Text inside frame payloads as the editing commands read and write it: the four ID3v2 text
// encodings, the choice among them, text frames, user text (TXXX) and popularimeter (POPM)
// frames, and frames picked by identifier and description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tagwell.h"

namespace tagwell::cli {

// The encoding byte of ID3v2 text: 0 ISO-8859-1, 1 UTF-16 with byte-order mark, 2 UTF-16BE
// (2.4 only), 3 UTF-8 (2.4 only).
enum class TextEncoding : uint8_t { Latin1 = 0, Utf16 = 1, Utf16BE = 2, Utf8 = 3 };

// The encoding asked for on the command line ("latin1", "utf16", "utf8"); nullopt when unknown.
std::optional<TextEncoding> ParseEncoding(const std::string& name);

// The encoding a text is written in: the one asked for when it can hold the text in a tag of
// this version, else Latin-1 when every character fits, else UTF-16 in ID3v2.3 and UTF-8 in 2.4.
// Asked for UTF-8 in 2.3 (which does not have it), UTF-16 is written.
TextEncoding ChooseEncoding(uint8_t version, std::optional<TextEncoding> wanted, std::u16string_view text);

// The bytes of text in the encoding (UTF-16 with the FF FE mark), with a terminator when asked.
void AppendEncoded(std::vector<uint8_t>& out, TextEncoding encoding, std::u16string_view text, bool terminate);

// Decodes the text of a payload after its encoding byte: all of it, a NUL between values kept
// as U+0000 (trailing terminators dropped). Unknown encodings give an empty text.
std::u16string DecodeAll(uint8_t encoding, const uint8_t* data, size_t size);

// Reads one terminated string from data at pos in the encoding and moves pos past it.
std::u16string ReadString(uint8_t encoding, const uint8_t* data, size_t size, size_t& pos);

// The payload of the frame at index in plain form (no unsynchronisation, decompressed): false
// when it cannot be decoded.
bool PlainPayload(TID3v2Tag& tag, int32_t index, std::vector<uint8_t>& payload);

// Replaces the frame's payload with plain bytes (no unsynchronisation, compression or data
// length flags left on it).
void SetPayload(TID3v2Tag& tag, int32_t index, std::vector<uint8_t> payload);

// Sets the text frame id (values separated by U+0000 in ID3v2.4) in the encoding chosen; an
// existing frame with the identifier is overwritten, else one is added.
bool WriteTextFrame(TID3v2Tag& tag, const std::string& id, const std::u16string& text,
                    std::optional<TextEncoding> wanted);

// The description of a frame that has one (TXXX, WXXX, COMM, USLT, APIC, GEOB, the e-mail of
// POPM, the owner of UFID and PRIV); nullopt for other frames.
std::optional<std::u16string> FrameDescription(TID3v2Tag& tag, int32_t index);

// Deletes the frames with the identifier, only those with the description when one is given.
// Returns how many were deleted.
int DeleteFrames(TID3v2Tag& tag, const std::string& id, const std::optional<std::u16string>& description);

// Sets the user text frame (TXXX) of the description; an empty value deletes it.
bool WriteUserText(TID3v2Tag& tag, const std::u16string& description, const std::u16string& value,
                   std::optional<TextEncoding> wanted);

// Sets the rating (0 to 255) of the popularimeter frame (POPM) of the e-mail, keeping its play
// counter.
bool WriteRating(TID3v2Tag& tag, const std::string& email, uint8_t rating);

}  // namespace tagwell::cli
