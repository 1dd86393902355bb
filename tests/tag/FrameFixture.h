// SPDX-License-Identifier: LGPL-2.1-or-later
// A tag holding one frame with a given payload, for the accessor tests.
#pragma once

#include "TagBytes.h"

namespace tagtest {

inline void SetPayload(tagwell::TID3v2Tag& tag, int index, const Bytes& payload) {
    tag.Frames[static_cast<size_t>(index)]->Stream.Assign(payload);
}

struct OneFrame {
    tagwell::TID3v2Tag tag;
    OneFrame(std::string_view id, const Bytes& payload) {
        tag.AddFrame(id);
        SetPayload(tag, 0, payload);
    }
    const Bytes& Payload() const { return tag.Frames[0]->Stream.Bytes(); }
};

inline const Bytes& PayloadOf(const tagwell::TID3v2Tag& tag, int index) {
    return tag.Frames[static_cast<size_t>(index)]->Stream.Bytes();
}

}  // namespace tagtest
