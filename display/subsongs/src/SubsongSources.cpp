// SPDX-License-Identifier: LGPL-2.1-or-later
// Filling a stream's subsong list from the first source that has it.
#include <exception>

#include "Subsongs.h"

namespace quavex {

// True means that nothing threw, not that a list was found: with no source at all the result is
// true and Source holds None.
bool StreamLoadSubsongs(const std::u16string& FileName, TID3v2Tag& Tag, TSubsongSeeks& Subsongs,
                        TSubsongSource* Source, std::string* Error) {
    auto tell = [&](TSubsongSource s) {
        if (Source) *Source = s;
    };
    tell(TSubsongSource::None);
    // Outside the try block: an exception from here reaches the caller instead of Error.
    if (LoadSubsongFrames(Tag, Subsongs)) {
        tell(TSubsongSource::Frames);
        return true;
    }
    try {
        if (StreamLoadSubtracks(FileName, Tag, Subsongs)) {
            tell(TSubsongSource::MixTag);
            return true;
        }
        if (FindCueSheet(FileName)) {
            // Set before the load, so a sheet that throws returns false with CueSheet as its
            // source.
            tell(TSubsongSource::CueSheet);
            Subsongs.AlbumTitle =
                StreamLoadCUE(FileName, Subsongs.Titles, Subsongs.Artists, Subsongs.Seeks, Subsongs.AlbumTitles);
        }
        return true;
    } catch (const std::exception& e) {
        if (Error) *Error = e.what();
        return false;
    } catch (...) {
        if (Error) *Error = "unknown error";
        return false;
    }
}

}  // namespace quavex
