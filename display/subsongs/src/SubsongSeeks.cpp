// SPDX-License-Identifier: LGPL-2.1-or-later
// The subsong list: insertion between enclosing starts, removal, lookup and appending.
#include "SubsongSeeks.h"

#include <algorithm>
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

const TSubsongSeeks::StartIndex& TSubsongSeeks::Starts() {
    if (index_.revision == Seeks.Revision() && index_.starts.size() == static_cast<size_t>(Seeks.Count()))
        return index_;
    StartIndex fresh;
    fresh.starts.reserve(static_cast<size_t>(Seeks.Count()));
    for (const std::u16string& seek : Seeks) {
        int64_t value = 0;
        if (!quavex::toolkit::ParseDecimal(seek, value) && fresh.firstInvalid < 0)
            fresh.firstInvalid = static_cast<int32_t>(fresh.starts.size());
        if (!fresh.starts.empty() && value <= fresh.starts.back()) fresh.increasing = false;
        fresh.starts.push_back(value);
    }
    fresh.revision = Seeks.Revision();
    index_ = std::move(fresh);
    return index_;
}

int32_t TSubsongSeeks::Add(const std::u16string& Seekpoint, const std::u16string& Title,
                           const std::u16string& Artist, const std::u16string& AlbumTitle) {
    const int64_t start = StrToInt(Seekpoint);
    const StartIndex& index = Starts();
    // Every existing start takes part in the comparison; the first that is no integer raises.
    if (index.firstInvalid >= 0) StrToInt(Seeks.Strings(index.firstInvalid));
    const std::vector<int64_t>& starts = index.starts;
    const int32_t count = Count();
    // The last pair of neighbours i, i + 1 with start strictly between them takes it at i + 1.
    int32_t pos = count;
    if (index.increasing) {
        // At most one pair encloses a start in an increasing list: the one around its place.
        const auto above = std::upper_bound(starts.begin(), starts.end(), start);
        const auto at = static_cast<int32_t>(above - starts.begin());
        if (at > 0 && at < count && starts[static_cast<size_t>(at - 1)] < start) pos = at;
    } else {
        for (int32_t i = count - 2; i >= 0; --i) {
            const auto k = static_cast<size_t>(i);
            if (starts[k] < start && start < starts[k + 1]) {
                pos = i + 1;
                break;
            }
        }
    }
    // Lists filled from outside may be shorter than Seeks; pad them so that every insertion
    // lands at pos and the lists stay parallel.
    for (TStringList* list : {&Titles, &Artists, &AlbumTitles})
        while (list->Count() < pos) list->Add(u"");
    const bool increasing = index.increasing && (pos < count || count == 0 || start > starts.back());
    index_.revision = 0;  // stale until the insertion below is recorded
    Seeks.Insert(pos, Seekpoint);
    index_.starts.insert(index_.starts.begin() + pos, start);
    index_.increasing = increasing;
    index_.revision = Seeks.Revision();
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
    return quavex::toolkit::Guard<bool>(false, [&]() -> bool {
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
            Add(quavex::toolkit::Utf8ToUnicode(std::to_string(start)), entry(source.Titles, i), entry(source.Artists, i),
                entry(source.AlbumTitles, i));
        }
        return true;
    });
}

}  // namespace quavex
