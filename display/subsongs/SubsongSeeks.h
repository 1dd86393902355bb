// SPDX-License-Identifier: LGPL-2.1-or-later
// The subsong list of a stream: named start points (decimal milliseconds) that divide a long
// recording into subsongs, kept as four parallel string lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DecimalText.h"
#include "StringList.h"

namespace quavex {

using quavex::toolkit::TStringList;
// A start that is no decimal integer raises the toolkit's EConvertError; StrToInt reads starts.
using quavex::toolkit::EConvertError;
using quavex::toolkit::StrToInt;

class TSubsongSeeks {
public:
    TSubsongSeeks() = default;

    TStringList Seeks;        // start of each subsong, decimal milliseconds
    TStringList Titles;       // title of each subsong
    TStringList Artists;      // artist of each subsong
    TStringList AlbumTitles;  // album title of each subsong; may be shorter than the others
    std::u16string AlbumTitle;  // album title of the whole list

    // Empties the four lists and AlbumTitle.
    void Clear();
    // The number of subsongs: the entries of Seeks.
    int32_t Count() const { return Seeks.Count(); }
    // Inserts a subsong between the two existing starts that enclose Seekpoint, or appends it
    // when none do (a start not above the first, or equal to an existing one, goes to the end).
    // Gives its index. Raises EConvertError when Seekpoint, or an existing start it is compared
    // with, is not a decimal integer; the list is then unchanged.
    int32_t Add(const std::u16string& Seekpoint, const std::u16string& Title, const std::u16string& Artist,
                const std::u16string& AlbumTitle);
    // Deletes entry Index from the four lists; false when any of them has no such entry (the
    // others still lose theirs).
    bool Remove(int32_t Index);
    // Index of the start equal to Seekpoint, ignoring case; -1 when none.
    int32_t Find(std::u16string_view Seekpoint) const;
    // Adds every subsong of Subsongs with its start moved by TargetLength milliseconds (a start
    // that is no number becomes TargetLength). False when an error stopped it.
    bool Append(const TSubsongSeeks& Subsongs, uint32_t TargetLength) noexcept;

private:
    // Seeks as numbers, kept while Seeks keeps its revision, so that an Add reads only the new
    // start: building a list of n subsongs in order takes time linear in n.
    struct StartIndex {
        uint64_t revision = 0;
        std::vector<int64_t> starts;
        int32_t firstInvalid = -1;  // the first entry that is no integer; -1 when none
        bool increasing = true;     // every start above the one before it
    };
    // The index of the current Seeks.
    const StartIndex& Starts();

    StartIndex index_;
};

}  // namespace quavex
