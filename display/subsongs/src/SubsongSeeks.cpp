// SPDX-License-Identifier: LGPL-2.1-or-later
// The subsong list: insertion between enclosing starts, removal, lookup and appending.
#include "SubsongSeeks.h"

#include <limits>
#include <stdexcept>

#include "TagStrings.h"
#include "TextHelpers.h"
#include "ErrorBoundary.h"

namespace quavex {

void TSubsongSeeks::Clear() {
    Seeks.Clear();
    Titles.Clear();
    Artists.Clear();
    AlbumTitles.Clear();
    AlbumTitle.clear();
}

int32_t TSubsongSeeks::Add(const std::u16string& Seekpoint, const std::u16string& Title,
                           const std::u16string& Artist, const std::u16string& AlbumTitle) {
    const int64_t start = StrToInt(Seekpoint);
    const int32_t count = Count();
    int32_t pos = count;
    for (int32_t i = 0; i < count; ++i) {
        if (start > StrToInt(Seeks.Strings(i)) && i + 1 < count && start < StrToInt(Seeks.Strings(i + 1)))
            pos = i + 1;
    }
    // Lists filled from outside may be shorter than Seeks; pad them so that every insertion
    // lands at pos and the lists stay parallel.
    for (TStringList* list : {&Titles, &Artists, &AlbumTitles})
        while (list->Count() < pos) list->Add(u"");
    Seeks.Insert(pos, Seekpoint);
    Titles.Insert(pos, Title);
    Artists.Insert(pos, Artist);
    AlbumTitles.Insert(pos, AlbumTitle);
    return pos;
}

bool TSubsongSeeks::Remove(int32_t Index) {
    bool removed = true;
    for (TStringList* list : {&Seeks, &Titles, &Artists, &AlbumTitles}) {
        if (Index >= 0 && Index < list->Count())
            list->Delete(Index);
        else
            removed = false;
    }
    return removed;
}

int32_t TSubsongSeeks::Find(std::u16string_view Seekpoint) const {
    for (int32_t i = 0; i < Seeks.Count(); ++i)
        if (SameText(Seeks.Strings(i), Seekpoint)) return i;
    return -1;
}

bool TSubsongSeeks::Append(const TSubsongSeeks& Subsongs, uint32_t TargetLength) noexcept {
    return quavex::Guard<bool>(false, [&]() -> bool {
        // A copy, so that appending a list to itself reads only the entries it had.
        const TSubsongSeeks source = Subsongs;
        auto entry = [](const TStringList& list, int32_t i) {
            return i < list.Count() ? list.Strings(i) : std::u16string();
        };
        for (int32_t i = 0; i < source.Count(); ++i) {
            int64_t start = TargetLength;
            try {
                const int64_t seek = StrToInt(source.Seeks.Strings(i));
                if (seek > std::numeric_limits<int64_t>::max() - start) throw std::overflow_error("start out of range");
                start += seek;
            } catch (const EConvertError&) {
            }
            Add(tagwell::Utf8ToUnicode(std::to_string(start)), entry(source.Titles, i), entry(source.Artists, i),
                entry(source.AlbumTitles, i));
        }
        return true;
    });
}

}  // namespace quavex
