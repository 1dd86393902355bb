// SPDX-License-Identifier: LGPL-2.1-or-later
// Arbitrary bytes as the payload of one frame, read through every typed accessor, and as an
// ID3v1 record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Tagmoor.h"
#include "Tagwell.h"

// Results are discarded: an input counts as a finding only when it crashes, hangs or trips a
// sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tagwell;
    TID3v2Tag tag;
    tag.AddFrame("XXXX");
    // The input is copied into a vector because libFuzzer forbids changing data.
    tag.Frames[0]->Stream.Assign(std::vector<uint8_t>(data, data + size));
    TLanguageID language{};
    std::u16string description;
    std::string mime;
    int32_t type = 0;
    uint32_t title = 0, text = 0;
    TMemoryStream picture;
    // Index 0 is the frame just added, so the calls below are all handed the same payload.
    tag.GetUnicodeContent(0, language, description);
    tag.GetUnicodeURL(0, description);
    tag.GetUnicodeCoverPictureStream(0, picture, mime, description, type);
    tag.GetRecordingTime(0);
    tag.GetPlayCount(0);
    tag.GetSEBR(0);
    tag.GetSEBRString(0);
    tag.GetSEFC(0);
    tag.GetAlbumColors(0, title, text);
    TMemoryStream record(std::vector<uint8_t>(data, data + size));
    TID3v1Tag v1;
    // Only a record that loads is written back, so SaveToStream works on fields taken from the
    // input.
    if (v1.LoadFromStream(record) == TAGMOOR_SUCCESS) {
        TMemoryStream out;
        v1.SaveToStream(out);
    }
    return 0;
}
