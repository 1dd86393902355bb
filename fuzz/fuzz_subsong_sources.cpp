// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads arbitrary bytes as a cue sheet and as a mix-tag, then writes the list as a cue sheet.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Subsongs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quavex;
    const std::u16string text = quavex::toolkit::DecodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
    TStringList lines;
    lines.SetText(text);
    TSubsongSeeks list;
    try {
        list.AlbumTitle = ReadCueSheet(lines, list.Titles, list.Artists, list.Seeks, list.AlbumTitles);
    } catch (const std::exception&) {
    }
    try {
        BuildCueSheet(u"/music/fuzz.mp3", list);
    } catch (const EConvertError&) {
    }

    tagwell::TID3v2Tag tag;
    tag.SetUnicodeText("TXXX", text);
    TSubsongSeeks mix;
    if (StreamLoadSubtracks(u"", tag, mix)) {
        try {
            BuildCueSheet(u"fuzz.mp3", mix);  // negative song lengths give negative starts
        } catch (const EConvertError&) {
        }
        mix.Append(mix, 1000);
    }
    return 0;
}
