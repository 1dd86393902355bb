// Filling a stream's subsong list from the first source that has it.
#include "Subsongs.h"

namespace quavex {

// Tries the tag's own frames first, then the mix tag, then a cue sheet, and stops at the first
// that applies. Finding none is still a success, told apart only by Source being None.
bool StreamLoadSubsongs(const std::u16string& FileName, TID3v2Tag& Tag, TSubsongSeeks& Subsongs,
                        TSubsongSource* Source) {
    auto tell = [&](TSubsongSource s) {
        if (Source) *Source = s;
    };
    tell(TSubsongSource::None);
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
            // Reported before loading, so Source names the cue sheet even when reading it throws
            // and the result is false.
            tell(TSubsongSource::CueSheet);
            Subsongs.AlbumTitle =
                StreamLoadCUE(FileName, Subsongs.Titles, Subsongs.Artists, Subsongs.Seeks, Subsongs.AlbumTitles);
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace quavex
