// SPDX-License-Identifier: LGPL-2.1-or-later
// The fields of the standard frames, read from their raw payloads: every value of a text frame,
// user texts (TXXX), popularimeters, unique file identifiers, private data, encapsulated
// objects, terms of use, synchronised lyrics, the CD identifier and the other frames of ID3v2.3
// and ID3v2.4. The tag library's accessors cover fewer frames, and fewer values of a frame, than
// the standard; this is what `tagwell info` shows of everything else.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

namespace tagwell::cli {

// Adds the fields of the frame with identifier id (payload in plain form: no unsynchronisation,
// not compressed) to frame. Frames the accessors of the tag library show (COMM, USLT, WXXX,
// APIC) are not handled here; a frame this does not know shows its size and first bytes.
void AddRawFrameFields(const std::string& id, std::span<const uint8_t> payload, nlohmann::ordered_json& frame);

// The values of a text payload (encoding byte, then strings separated by the encoding's
// terminator), as UTF-8.
std::vector<std::string> TextValues(std::span<const uint8_t> payload);

// The genres a TCON value names: "(17)", "17" and "(RX)" resolved to their names, a trailing
// refinement or a plain name kept as it is.
std::vector<std::string> ResolveGenres(const std::string& value);

// Joins the values of a multi-valued text for display (the JSON "text" member).
inline constexpr const char* kValueSeparator = " / ";

}  // namespace tagwell::cli
