// Placeholder of playback; replaced by the playback's own files.
#include "Quavex.h"

namespace quavex {

bool TQuavex::PlayStream(int64_t, int64_t, int64_t, bool) { return false; }
bool TQuavex::StopStream(int64_t) { return false; }
bool TQuavex::PauseStream(int64_t) { return false; }
void TQuavex::PlaySelection() {}
void TQuavex::PlayFrom(int64_t, bool) {}
void TQuavex::SelectionEndSync(uint32_t, uint32_t, uint32_t, void*) {}
void TQuavex::UpdatePlaybackCursor(int64_t) {}

}  // namespace quavex
