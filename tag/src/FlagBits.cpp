// SPDX-License-Identifier: LGPL-2.1-or-later
// Frame flags between the flags field and the frame's flag members.
#include "FlagBits.h"

#include "Tagwell.h"

namespace tagwell {

// Both directions go through the masks of one version's row, so the caller picks the version by
// the row it passes. Encoding ORs together the masks of the flags that are set, and a zero mask
// adds nothing, so a flag the version lacks is dropped. Decoding tests Frame.Flags against the
// same masks, so that field must be filled in first.
uint16_t EncodeFrameFlags(const TID3v2Frame& Frame, const TFrameFlagBits& Bits, bool Unsynchronised) {
    const auto bit = [](bool set, uint16_t mask) { return set ? mask : uint16_t{0}; };
    return static_cast<uint16_t>(
        bit(Frame.TagAlterPreservation, Bits.TagAlterPreservation) |
        bit(Frame.FileAlterPreservation, Bits.FileAlterPreservation) | bit(Frame.ReadOnly, Bits.ReadOnly) |
        bit(Frame.GroupingIdentity, Bits.GroupingIdentity) | bit(Frame.Compressed, Bits.Compressed) |
        bit(Frame.Encrypted, Bits.Encrypted) | bit(Unsynchronised, Bits.Unsynchronised) |
        bit(Frame.DataLengthIndicator, Bits.DataLengthIndicator));
}

void DecodeFrameFlags(TID3v2Frame& Frame, const TFrameFlagBits& Bits) {
    const uint16_t flags = Frame.Flags;
    Frame.TagAlterPreservation = flags & Bits.TagAlterPreservation;
    Frame.FileAlterPreservation = flags & Bits.FileAlterPreservation;
    Frame.ReadOnly = flags & Bits.ReadOnly;
    Frame.GroupingIdentity = flags & Bits.GroupingIdentity;
    Frame.Compressed = flags & Bits.Compressed;
    Frame.Encrypted = flags & Bits.Encrypted;
    // In 2.3 this mask is zero, so a plain assignment would clear what the tag header had set.
    Frame.Unsynchronised = Frame.Unsynchronised || (flags & Bits.Unsynchronised);
    if (Bits.DataLengthIndicator != 0) Frame.DataLengthIndicator = flags & Bits.DataLengthIndicator;
    else if (Frame.Compressed) Frame.DataLengthIndicator = true;
}

}  // namespace tagwell
