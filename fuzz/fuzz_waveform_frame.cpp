// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads arbitrary bytes as a stored waveform frame: as a tag whose waveform frames are read, and
// as the payload of one such frame. What is read must survive being stored and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SampleCacheView.h"
#include "Tagwell.h"

namespace {

unsigned Walk(const tagwell::TID3v2SampleCache& cache) {
    const tagwell::TSampleCacheView view(cache);
    unsigned sum = 0;
    for (size_t i = 0; i < view.Points(); ++i) sum += view.First(i) + view.Second(i);
    return sum;
}

void ReadAndStoreAgain(tagwell::TID3v2Tag& tag, int32_t frame) {
    uint8_t version = 0;
    int32_t channels = 0;
    const tagwell::TID3v2SampleCache cache = tag.GetSampleCache(frame, true, version, channels);
    Walk(cache);
    if (!tag.SetSampleCache(frame, cache, channels)) return;
    uint8_t againVersion = 0;
    int32_t againChannels = 0;
    if (tag.GetSampleCache(frame, true, againVersion, againChannels) != cache || againChannels != channels) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tagwell;
    {
        TMemoryStream stream(std::vector<uint8_t>(data, data + size));
        TID3v2Tag tag;
        if (tag.LoadFromStream(stream) == TAGWELL_SUCCESS)
            for (int32_t i = 0; i < tag.FrameCount(); ++i)
                if (tag.Frames[static_cast<size_t>(i)]->ID == TFrameID{'S', 'E', 'S', 'C'}) ReadAndStoreAgain(tag, i);
    }
    {
        // The payload alone, plain and as a compressed frame would hold it.
        for (const bool compressed : {false, true}) {
            TID3v2Tag tag;
            const int32_t frame = tag.AddFrame("SESC");
            if (frame < 0) return 0;
            tag.Frames[static_cast<size_t>(frame)]->Stream.Assign(std::vector<uint8_t>(data, data + size));
            tag.Frames[static_cast<size_t>(frame)]->Compressed = compressed;
            ReadAndStoreAgain(tag, frame);
        }
    }
    return 0;
}
