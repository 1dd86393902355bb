// Placeholder of the component's subsong and cue-sheet operations; replaced by their own files.
#include "Quavex.h"

namespace quavex {

bool TQuavex::StreamLoadSubsongs(int64_t) { return true; }
bool TQuavex::StreamLoadSubtracks(const std::u16string&, tagwell::TID3v2Tag&, TSubsongSeeks&) { return false; }
std::u16string TQuavex::StreamLoadCUE(int64_t, TStringList&, TStringList&, TStringList&, TStringList&) { return {}; }
bool TQuavex::ID3v2_SaveSubsongs(int64_t, tagwell::TID3v2Tag&, const TStringList&, const TStringList&,
                                 const TStringList&, const TStringList&) {
    return false;
}
bool TQuavex::StreamSaveCUE(int64_t, const std::u16string&) { return false; }

}  // namespace quavex
