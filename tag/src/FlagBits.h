// SPDX-License-Identifier: LGPL-2.1-or-later
// The flag bits of ID3v2 tag headers, extended headers and frame headers, one row per version
// (2.3 and 2.4). The reader decodes and the writer encodes every flag through these rows; a zero
// names a flag that the version does not have.
#pragma once

#include <array>
#include <cstdint>

namespace tagwell {

class TID3v2Frame;

// The flags byte of the tag header. Version 2.3 defines no footer; its bit is still reported as
// read, and the writer never sets it (nor the extended header bit, as it writes no extended
// header).
struct TTagFlagBits {
    uint8_t Unsynchronised;
    uint8_t ExtendedHeader;
    uint8_t Experimental;
    uint8_t FooterPresent;
};

// The flags of the extended header: a 16-bit field in version 2.3, one byte in 2.4.
struct TExtendedFlagBits {
    uint16_t TagIsAnUpdate;
    uint16_t CRCPresent;
    uint16_t TagRestrictions;
};

// The 16-bit flags field of a frame header.
struct TFrameFlagBits {
    uint16_t TagAlterPreservation;
    uint16_t FileAlterPreservation;
    uint16_t ReadOnly;
    uint16_t GroupingIdentity;
    uint16_t Compressed;
    uint16_t Encrypted;
    uint16_t Unsynchronised;
    uint16_t DataLengthIndicator;
};

struct TVersionFlagBits {
    uint8_t MajorVersion;
    TTagFlagBits Tag;
    TExtendedFlagBits Extended;
    TFrameFlagBits Frame;
};

inline constexpr std::array<TVersionFlagBits, 2> kVersionFlagBits{{
    {3, {0x80, 0x40, 0x20, 0x10}, {0, 0x8000, 0}, {0x8000, 0x4000, 0x2000, 0x0020, 0x0080, 0x0040, 0, 0}},
    {4, {0x80, 0x40, 0x20, 0x10}, {0x40, 0x20, 0x10}, {0x4000, 0x2000, 0x1000, 0x0040, 0x0008, 0x0004, 0x0002, 0x0001}},
}};

// The row of a major version: 2.3 for 3, 2.4 for any other (callers accept only 3 and 4).
constexpr const TVersionFlagBits& FlagBits(uint8_t MajorVersion) {
    return MajorVersion == 3 ? kVersionFlagBits[0] : kVersionFlagBits[1];
}

// The frame's flags field as the bits of the row give it, with unsynchronised standing for the
// frame's own unsynchronisation flag (the writer sets it for payloads it transforms itself).
uint16_t EncodeFrameFlags(const TID3v2Frame& Frame, const TFrameFlagBits& Bits, bool Unsynchronised);

// Sets the frame's flags from its flags field. Unsynchronisation already known (from the tag
// header) stays set. A version without a data length indicator bit (2.3) has the field with
// compression: a compressed frame then has the indicator, others keep theirs.
void DecodeFrameFlags(TID3v2Frame& Frame, const TFrameFlagBits& Bits);

}  // namespace tagwell
