// SPDX-License-Identifier: LGPL-2.1-or-later
// Loads arbitrary bytes as a tag and reads every frame through the accessors.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Tagwell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tagwell;
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TID3v2Tag tag;
    if (tag.LoadFromStream(stream) != TAGWELL_SUCCESS) return 0;
    tag.RemoveUnsynchronisationOnAllFrames();
    for (int32_t i = 0; i < tag.FrameCount(); ++i) {
        tag.GetUnicodeText(i);
    }
    tag.GetUnicodeText("TIT2");
    tag.ApplyUnsynchronisationOnAllFrames();
    return 0;
}
