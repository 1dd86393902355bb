// SPDX-License-Identifier: LGPL-2.1-or-later
// The four subsong frames of the ID3v2 tag: text frames holding one list each, one entry a line.
#include <array>

#include "Subsongs.h"
#include "ErrorBoundary.h"

namespace quavex {

namespace {

struct FrameList {
    const char* id;
    TStringList TSubsongSeeks::*list;
};

// Read in this order; Seeks first, as the others are fitted to its length.
constexpr std::array<FrameList, 4> kFrames{{
    {"SESP", &TSubsongSeeks::Seeks},
    {"SEST", &TSubsongSeeks::Titles},
    {"SESA", &TSubsongSeeks::Artists},
    {"SEAT", &TSubsongSeeks::AlbumTitles},
}};

void FitTo(TStringList& list, int32_t count) {
    while (list.Count() > count) list.Delete(list.Count() - 1);
    while (list.Count() < count) list.Add(u"");
}

}  // namespace

std::u16string GetFrameText(TID3v2Tag& Tag, std::string_view FrameID) {
    const int32_t index = Tag.FrameExists(FrameID);
    if (index < 0) return {};
    tagwell::TID3v2Frame& frame = *Tag.Frames[static_cast<size_t>(index)];
    if (frame.Compressed) frame.DeCompress();
    return Tag.GetUnicodeText(index);
}

bool LoadSubsongFrames(TID3v2Tag& Tag, TSubsongSeeks& Subsongs) {
    if (Tag.FrameExists("SESP") < 0) return false;
    // Each list on its own: a failure leaves that list as it was and the others still load.
    for (const FrameList& f : kFrames) {
        TStringList& list = Subsongs.*f.list;
        quavex::toolkit::Guard([&] {
            list.SetText(GetFrameText(Tag, f.id));
        });
        if (f.list == &TSubsongSeeks::Seeks) continue;
        quavex::toolkit::Guard([&] {
            FitTo(list, Subsongs.Seeks.Count());
        });
    }
    return true;
}

bool ID3v2_SaveSubsongs(const std::u16string& FileName, TID3v2Tag& Tag, bool NeedsUnsynchronisation,
                        const TStringList& Titles, const TStringList& Artists, const TStringList& Seeks,
                        const TStringList& Albums) {
    const std::array<std::pair<const char*, const TStringList*>, 4> frames{{
        {"SESP", &Seeks},
        {"SEST", &Titles},
        {"SEAT", &Albums},
        {"SESA", &Artists},
    }};
    // The setter writes a plain payload and clears the frame's compression flags with it.
    for (const auto& [id, list] : frames)
        if (!Tag.SetUnicodeText(id, list->Text())) return false;
    if (NeedsUnsynchronisation) Tag.ApplyUnsynchronisationOnAllFrames();
    return Tag.SaveToFile(FileName) == tagwell::TAGWELL_SUCCESS;
}

}  // namespace quavex
