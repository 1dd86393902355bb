// SPDX-License-Identifier: LGPL-2.1-or-later
// Builders of ID3v2 byte fixtures for the tag tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Tagwell.h"

namespace tagtest {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes SyncSafeBytes(uint32_t v) {
    Bytes b(4);
    tagwell::SyncSafe(v, b.data(), 4);
    return b;
}

inline Bytes BigEndian(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A tag header: "ID3", version, revision 0, flags, sync-safe size.
inline Bytes Header(uint8_t major, uint8_t flags, uint32_t size) {
    return Concat({Ascii("ID3"), {major, 0, flags}, SyncSafeBytes(size)});
}

// A frame with the size field in the form of the version (plain for 3, sync-safe for 4).
inline Bytes Frame(uint8_t major, std::string_view id, const Bytes& body, uint8_t status = 0, uint8_t format = 0) {
    const auto size = static_cast<uint32_t>(body.size());
    return Concat({Ascii(id), major == 3 ? BigEndian(size) : SyncSafeBytes(size), {status, format}, body});
}

// A whole tag with the size field counting frames and padding.
inline Bytes Tag(uint8_t major, const Bytes& frames, uint32_t padding = 0, uint8_t flags = 0) {
    return Concat({Header(major, flags, static_cast<uint32_t>(frames.size() + padding)), frames, Bytes(padding, 0)});
}

inline quavex::toolkit::TMemoryStream StreamOf(const Bytes& bytes) { return quavex::toolkit::TMemoryStream(bytes); }

}  // namespace tagtest
